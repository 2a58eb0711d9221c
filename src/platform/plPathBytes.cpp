#include "plPathBytes.h"

#include "plFileIO.h"

#include <algorithm>

namespace {

constexpr char16_t StrayFirst = 0xDC80;
constexpr char16_t StrayLast = 0xDCFF;

bool IsStray(char16_t C) { return C >= StrayFirst && C <= StrayLast; }

void AppendUtf8(QByteArray &Out, char32_t Code)
{
    if (Code < 0x80) {
        Out.append(char(Code));
    } else if (Code < 0x800) {
        Out.append(char(0xC0 | (Code >> 6)));
        Out.append(char(0x80 | (Code & 0x3F)));
    } else if (Code < 0x10000) {
        Out.append(char(0xE0 | (Code >> 12)));
        Out.append(char(0x80 | ((Code >> 6) & 0x3F)));
        Out.append(char(0x80 | (Code & 0x3F)));
    } else {
        Out.append(char(0xF0 | (Code >> 18)));
        Out.append(char(0x80 | ((Code >> 12) & 0x3F)));
        Out.append(char(0x80 | ((Code >> 6) & 0x3F)));
        Out.append(char(0x80 | (Code & 0x3F)));
    }
}

} // namespace

QByteArray PathToBytes(const QString &Path)
{
    const char16_t *P = reinterpret_cast<const char16_t *>(Path.constData());
    const qsizetype N = Path.size();
    // Most paths are plain ASCII: one pass to tell, then the library's fast narrowing.
    if (std::all_of(P, P + N, [](char16_t C) { return C < 0x80; }))
        return Path.toLatin1();
    QByteArray Out;
    Out.reserve(N + N / 2);
    for (qsizetype I = 0; I < N; ++I) {
        const char16_t C = P[I];
        if (IsStray(C)) {
            Out.append(char(C - 0xDC00));
        } else if (C >= 0xD800 && C <= 0xDBFF && I + 1 < N && P[I + 1] >= 0xDC00 && P[I + 1] <= 0xDFFF) {
            AppendUtf8(Out, 0x10000 + ((char32_t(C) - 0xD800) << 10) + (char32_t(P[I + 1]) - 0xDC00));
            ++I;
        } else {
            // A lone surrogate that no listing gives (typed text) keeps its three bytes, which
            // name no file a listing could have returned under another string.
            AppendUtf8(Out, C);
        }
    }
    return Out;
}

QString PathFromBytes(QByteArrayView Bytes)
{
    const auto *P = reinterpret_cast<const unsigned char *>(Bytes.data());
    const qsizetype N = Bytes.size();
    if (std::all_of(P, P + N, [](unsigned char B) { return B < 0x80; }))
        return QString::fromLatin1(Bytes.data(), N);
    QString Out;
    Out.reserve(N);
    // Runs of valid UTF-8 (strict: no overlong forms, no encoded surrogates, nothing above
    // U+10FFFF) go through Qt's decoder, which is exact on them; every other byte is stray.
    qsizetype I = 0;
    while (I < N) {
        qsizetype End = I;
        while (End < N)
            if (const size_t Length = Utf8SequenceLength(Bytes.data() + End, size_t(N - End)))
                End += qsizetype(Length);
            else
                break;
        Out += QString::fromUtf8(Bytes.data() + I, End - I);
        if (End < N)
            Out.append(QChar(char16_t(0xDC00 + P[End++])));
        I = End;
    }
    return Out;
}

bool PathHasStrayBytes(const QString &Path)
{
    for (const QChar C : Path)
        if (IsStray(C.unicode()))
            return true;
    return false;
}

QString PathForDisplay(const QString &Path)
{
    if (!PathHasStrayBytes(Path))
        return Path;
    QString Out;
    Out.reserve(Path.size() + 8);
    for (const QChar C : Path) {
        if (IsStray(C.unicode())) {
            Out += QStringLiteral("\\x");
            Out += QString::number(C.unicode() - 0xDC00, 16).toUpper().rightJustified(2, u'0');
        } else {
            Out += C;
        }
    }
    return Out;
}
