#pragma once

#include <QDebug>
#include <QMetaType>
#include <QString>

namespace DsdId {

// The global id of a speaker definition, or of a speaker system, component
// or frame in one: a value that holds exactly one string.
class Dsd
{
public:
    Dsd() = default;
    explicit Dsd(const QString &id)
        : m_id(id)
    {
    }

    const QString &str() const { return m_id; }
    bool isEmpty() const { return m_id.isEmpty(); }

    friend bool operator==(const Dsd &a, const Dsd &b) { return a.m_id == b.m_id; }
    friend bool operator!=(const Dsd &a, const Dsd &b) { return a.m_id != b.m_id; }

private:
    QString m_id;
};

inline QDebug operator<<(QDebug debug, const Dsd &id)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "DsdId(" << id.str() << ')';
    return debug;
}

} // namespace DsdId

Q_DECLARE_METATYPE(DsdId::Dsd)
