/*
 * Turns file-name masks into flat token lists once, so that many names can be tested cheaply.
 * SetMasks compiles each mask; stars split its tokens into segments. Segments hold index ranges
 * into FTokens, and set tokens hold index ranges into FRanges, so the three arrays belong together
 * and are cleared and refilled together. Matches widens the name to whole code points and asks
 * MatchOne about each mask until one fits.
 */
#include "utsMasks.h"

namespace {

// Capital and small ASCII letters lie 32 apart. Other letters stay as they are, so "É" does not
// match "é".
char32_t Fold(char32_t C) { return (C >= U'A' && C <= U'Z') ? C + 32 : C; }

char32_t OtherCase(char32_t C)
{
    if (C >= U'A' && C <= U'Z')
        return C + 32;
    if (C >= U'a' && C <= U'z')
        return C - 32;
    return C;
}

std::u32string ToUcs4(QStringView S)
{
    std::u32string Out;
    Out.reserve(size_t(S.size()));
    for (const char32_t C : S.toUcs4())
        Out.push_back(C);
    return Out;
}

} // namespace

void TMaskMatcher::SetMasks(const QStringList &Masks)
{
    FMasks.clear();
    FTokens.clear();
    FRanges.clear();
    for (const QString &M : Masks)
        Compile(M);
}

void TMaskMatcher::Compile(const QString &MaskText)
{
    const std::u32string P = ToUcs4(MaskText);
    TMask M;
    TSegment Current{FTokens.size(), FTokens.size()};
    bool PrevStar = false;
    for (size_t I = 0; I < P.size(); ++I) {
        const char32_t C = P[I];
        if (C == U'*') {
            if (!M.HasStar && Current.Begin == Current.End)
                M.LeadingStar = true;
            M.HasStar = true;
            if (!PrevStar)
                M.Segments.push_back(Current);
            Current = TSegment{FTokens.size(), FTokens.size()};
            PrevStar = true;
            continue;
        }
        if (C == U'?' && PrevStar) { // adds no condition after a star
            PrevStar = false;
            continue;
        }
        PrevStar = false;
        TToken T;
        if (C == U'?') {
            T.Kind = TToken::AnyChar;
        } else if (C == U'[' && P.find(U']', I + 1) != std::u32string::npos) {
            size_t J = I + 1;
            T.Kind = TToken::Set;
            if (P[J] == U'!') {
                T.Negated = true;
                ++J;
            }
            T.SetBegin = FRanges.size();
            while (P[J] != U']') {
                char32_t Lo = P[J];
                char32_t Hi = Lo;
                // "[a-z]" gives one range. In "[a-]" the "-" stands before the "]", so "a" and "-"
                // become two single characters.
                if (J + 2 < P.size() && P[J + 1] == U'-' && P[J + 2] != U']') {
                    Hi = P[J + 2];
                    J += 2;
                }
                FRanges.emplace_back(Lo, Hi);
                ++J;
            }
            T.SetEnd = FRanges.size();
            I = J;
        } else {
            T.Kind = TToken::Literal;
            T.Ch = Fold(C);
        }
        FTokens.push_back(T);
        Current.End = FTokens.size();
    }
    M.TrailingStar = PrevStar;
    // An empty mask still gets one empty segment, which MatchOne relies on when it takes front();
    // such a mask matches an empty name alone.
    if (!PrevStar)
        M.Segments.push_back(Current);
    else if (M.Segments.empty())
        M.Segments.push_back(Current);
    FMasks.push_back(std::move(M));
}

bool TMaskMatcher::TokenMatches(const TToken &T, char32_t C) const
{
    switch (T.Kind) {
    case TToken::AnyChar:
        return true;
    case TToken::Literal:
        return T.Ch == Fold(C);
    case TToken::Set: {
        // Range bounds are kept as written and both cases of C are tried. Folding the bounds would
        // turn "[A-z]" into a-z and lose the "_" that lies between "Z" and "a".
        const char32_t Alt = OtherCase(C);
        bool In = false;
        for (size_t R = T.SetBegin; R < T.SetEnd && !In; ++R) {
            const auto &[Lo, Hi] = FRanges[R];
            In = (C >= Lo && C <= Hi) || (Alt >= Lo && Alt <= Hi);
        }
        return In != T.Negated;
    }
    }
    return false;
}

bool TMaskMatcher::MatchAt(const TSegment &S, const std::u32string &Name, size_t Pos) const
{
    const size_t Len = S.End - S.Begin;
    if (Pos + Len > Name.size())
        return false;
    for (size_t K = 0; K < Len; ++K)
        if (!TokenMatches(FTokens[S.Begin + K], Name[Pos + K]))
            return false;
    return true;
}

bool TMaskMatcher::MatchOne(const TMask &M, const std::u32string &Name) const
{
    if (!M.HasStar) {
        const TSegment &S = M.Segments.front();
        return S.End - S.Begin == Name.size() && MatchAt(S, Name, 0);
    }
    // Segments between stars: the first is anchored at the start unless a star leads, the
    // last at the end unless a star trails; the others take their leftmost place.
    size_t First = 0;
    size_t Last = M.Segments.size();
    size_t Pos = 0;
    size_t End = Name.size();
    if (!M.LeadingStar) {
        const TSegment &S = M.Segments.front();
        if (!MatchAt(S, Name, 0))
            return false;
        Pos = S.End - S.Begin;
        ++First;
    }
    if (!M.TrailingStar && Last > First) {
        const TSegment &S = M.Segments.back();
        const size_t Len = S.End - S.Begin;
        // The fixed ends must not overlap: for "ab*ba" and "aba", Pos is 2 and End 3, so a Len of
        // 2 does not fit. The test also keeps End - Len from wrapping below zero.
        if (Len > End - Pos || !MatchAt(S, Name, End - Len))
            return false;
        End -= Len;
        --Last;
    }
    for (size_t I = First; I < Last; ++I) {
        const TSegment &S = M.Segments[I];
        const size_t Len = S.End - S.Begin;
        bool Found = false;
        // The leftmost place leaves the most room for later segments, so an earlier choice never
        // has to be undone.
        while (Pos + Len <= End) {
            if (MatchAt(S, Name, Pos)) {
                Found = true;
                break;
            }
            ++Pos;
        }
        if (!Found)
            return false;
        Pos += Len;
    }
    return true;
}

bool TMaskMatcher::Matches(QStringView Name) const
{
    if (FMasks.empty())
        return true;
    const std::u32string N = ToUcs4(Name);
    for (const TMask &M : FMasks)
        if (MatchOne(M, N))
            return true;
    return false;
}
