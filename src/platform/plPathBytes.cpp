#include "plPathBytes.h"

#include <algorithm>

namespace {

constexpr char16_t StrayFirst = 0xDC80;
constexpr char16_t StrayLast = 0xDCFF;

bool IsStray(char16_t C) { return C >= StrayFirst && C <= StrayLast; }

// Length of the valid UTF-8 sequence at P (strict: no overlong forms, no encoded surrogates,
// nothing above U+10FFFF), or 0 when the byte at P does not start one.
int ValidSequence(const unsigned char *P, qsizetype Left, char32_t &Code)
{
    const unsigned char B = P[0];
    int Length;
    char32_t Min;
    if (B < 0x80) {
        Code = B;
        return 1;
    } else if (B >= 0xC2 && B <= 0xDF) {
        Length = 2;
        Code = B & 0x1F;
        Min = 0x80;
    } else if (B >= 0xE0 && B <= 0xEF) {
        Length = 3;
        Code = B & 0x0F;
        Min = 0x800;
    } else if (B >= 0xF0 && B <= 0xF4) {
        Length = 4;
        Code = B & 0x07;
        Min = 0x10000;
    } else {
        return 0;
    }
    if (Left < Length)
        return 0;
    for (int I = 1; I < Length; ++I) {
        if ((P[I] & 0xC0) != 0x80)
            return 0;
        Code = (Code << 6) | (P[I] & 0x3F);
    }
    if (Code < Min || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF))
        return 0;
    return Length;
}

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
    qsizetype I = 0;
    while (I < N) {
        char32_t Code;
        const int Length = ValidSequence(P + I, N - I, Code);
        if (Length == 0) {
            Out.append(QChar(char16_t(0xDC00 + P[I])));
            ++I;
            continue;
        }
        if (Code >= 0x10000) {
            Out.append(QChar(char16_t(0xD800 + ((Code - 0x10000) >> 10))));
            Out.append(QChar(char16_t(0xDC00 + ((Code - 0x10000) & 0x3FF))));
        } else {
            Out.append(QChar(char16_t(Code)));
        }
        I += Length;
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
