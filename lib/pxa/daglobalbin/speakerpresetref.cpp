#include "pxa/daglobalbin/speakerpresetref.h"

#include <cstring>

#include "pxa/tree/treeerrors.h"
#include "pxa/daglobalbin/daglobalbinrecords.h"
#include "pxa/tree/treeitem.h"

namespace Pxa {

namespace {

const char *const refTags[] = {"product-line-id", "speaker-component-id", "preset-id"};

} // namespace

void writeSpeakerPresetRef(const TreeItem *ref, char *record)
{
    const qint64 width = tSpeakerPresetRef::fieldWidth;
    for (int f = 0; f < 3; ++f) {
        const QByteArray text = ref->child(QLatin1String(refTags[f]))->value().toString().toLatin1();
        char *field = record + width * f;
        std::memset(field, 0, size_t(width));
        std::memcpy(field, text.constData(), size_t(qMin<qint64>(text.size(), width - 1)));
    }
}

QStringList readSpeakerPresetRef(const char *record)
{
    const qint64 width = tSpeakerPresetRef::fieldWidth;
    QStringList texts;
    for (int f = 0; f < 3; ++f) {
        const char *field = record + width * f;
        const void *nul = std::memchr(field, 0, size_t(width));
        if (!nul)
            throw TreeImportFailure(QStringLiteral("Name misses 0 termination"));
        texts.append(QString::fromLatin1(field, int(static_cast<const char *>(nul) - field)));
    }
    return texts;
}

} // namespace Pxa
