#pragma once

#include "pxa/image/imageview.h"

namespace Pxa {

// Typed, non-owning view over one packed record of type T inside an image.
// Every constructor tests that the whole record lies inside the image; further
// views made from an address field share the image's origin and bounds.
template<typename T>
class StructWrapperBase : public ImageView
{
public:
    using Record = T;

    // The record at a stored address ("pointer<T> out of bounds" otherwise).
    StructWrapperBase(const ImageBounds &bounds, quint32 address)
        : ImageView(bounds, checkAt(bounds, address))
    {
    }
    ~StructWrapperBase() override = default;

    // A view over the record at an image offset that the caller has tested.
    static StructWrapperBase atOffset(const ImageBounds &bounds, qint64 offset)
    {
        return StructWrapperBase(bounds, offset, 0);
    }

protected:
    const char *recordName() const override { return ImageRecord<T>::name(); }

    StructWrapperBase(const ImageBounds &bounds, qint64 offset, int)
        : ImageView(bounds, checkOffset(bounds, offset))
    {
    }

private:
    static qint64 checkAt(const ImageBounds &bounds, quint32 address)
    {
        return checkOffset(bounds, bounds.origin + qint64(address));
    }
    static qint64 checkOffset(const ImageBounds &bounds, qint64 p);
};

} // namespace Pxa

#include "pxa/tree/treeerrors.h"

template<typename T>
qint64 Pxa::StructWrapperBase<T>::checkOffset(const ImageBounds &bounds, qint64 p)
{
    if (p < 0 || p > bounds.size || ImageRecord<T>::size > bounds.size - p)
        throw TreeImportFailure(QStringLiteral("pointer<%1> out of bounds").arg(QLatin1String(ImageRecord<T>::name())));
    return p;
}
