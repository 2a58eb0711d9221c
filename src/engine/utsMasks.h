#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// File-name masks: "*" any run of characters, "?" one character, "[...]" one character of a
// set (ranges a-z, "!" first for the complement); other characters match themselves, the
// letters a to z in either case. A mask matches the whole name. A "?" right after a "*"
// adds nothing (*?.txt is *.txt). An unclosed "[" is a plain character. Matching never
// recurses and takes at most name length x mask length steps, however many "*" a mask has.
class TMaskMatcher
{
public:
    TMaskMatcher() = default;
    explicit TMaskMatcher(const QStringList &Masks) { SetMasks(Masks); }

    void SetMasks(const QStringList &Masks);
    bool IsEmpty() const { return FMasks.empty(); }
    // True when there are no masks or Name matches at least one (tried in list order).
    bool Matches(QStringView Name) const;

private:
    struct TToken
    {
        enum TKind : unsigned char { Literal, AnyChar, Set } Kind = Literal;
        bool Negated = false;
        char32_t Ch = 0;          // Literal, folded
        size_t SetBegin = 0;      // Set: index of its first range in FRanges
        size_t SetEnd = 0;
    };
    struct TSegment
    {
        size_t Begin = 0; // token range
        size_t End = 0;
    };
    struct TMask
    {
        std::vector<TSegment> Segments; // pieces between stars
        bool LeadingStar = false;
        bool TrailingStar = false;
        bool HasStar = false;
    };

    bool MatchOne(const TMask &M, const std::u32string &Name) const;
    bool MatchAt(const TSegment &S, const std::u32string &Name, size_t Pos) const;
    bool TokenMatches(const TToken &T, char32_t C) const;
    void Compile(const QString &Mask);

    std::vector<TMask> FMasks;
    std::vector<TToken> FTokens;
    std::vector<std::pair<char32_t, char32_t>> FRanges;
};
