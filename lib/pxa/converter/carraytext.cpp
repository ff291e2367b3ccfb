#include "pxa/converter/carraytext.h"

namespace Pxa {

QByteArray cArrayText(const QByteArray &image, bool reverse)
{
    const int count = (image.size() + 3) / 4;
    QByteArray text("unsigned int array[] = {\n");
    text.reserve(text.size() + count * 13 + 96);
    for (int k = 0; k < count; ++k) {
        QByteArray word = image.mid(4 * k, 4);
        if (reverse)
            std::reverse(word.begin(), word.end());
        text += "0x";
        text += word.toHex();
        text += (k % 4 == 3) ? " ,\n" : " ,";
    }
    const QByteArray length = QByteArray::number(count, 16).rightJustified(8, '0');
    text += "}; \n\n unsigned long array_length = 0x" + length + ";\n\n #define ARRAY_LENGTH 0x" + length + "\n\n";
    return text;
}

} // namespace Pxa
