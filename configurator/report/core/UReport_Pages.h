#pragma once
// Which piece of a paged document goes on which page, from the pieces'
// measured heights alone: the PDF printer lays the report out into pieces
// (a line of text, a table row, a byte strip), pages them here, then paints.
// GUI-free, so the rules are tested without painting.
#include <cstddef>
#include <vector>

struct TFlow_Unit {
    double Height = 0;
    double Space_Before = 0;     // above it, except at the top of a page
    bool Keep_With_Next = false; // ends no page (a heading, a table's title row)
    // The piece repeated above this one when it starts a page (a table
    // row's title row); -1 for none. Must come before it.
    int Header = -1;
};

struct TPlaced_Unit {
    std::size_t Unit = 0;
    double Top = 0;      // from the top of the page's body
    bool Repeat = false; // a title row repeated above a table's continuation
};

using TPage_Units = std::vector<TPlaced_Unit>;

// The rules: a piece is never split and goes whole onto the next page when
// it does not fit the rest of one; a run of Keep_With_Next pieces goes onto
// the next page together with the piece after it, unless the run would not
// fit an empty page either; a piece with a Header that starts a page has its
// header repeated above it. A piece taller than a page stands alone at the
// top of one. There is always at least one page.
std::vector<TPage_Units> Paginate(const std::vector<TFlow_Unit>& units, double page_height);

// The widths of a table's columns in `room`, from each column's natural width
// (its widest text on one line) and its least (its longest word). All
// natural when they fit; else a column whose natural width is within a fair
// share (room / columns) keeps it, and the others share what is left: each
// at least its longest word, the rest in proportion to what their texts
// would need more; when even their longest words do not fit, in proportion
// to those (and the texts' words are broken). `least` is asked for only
// when the natural widths do not fit.
std::vector<double> Column_Widths(const std::vector<double>& natural,
                                  const std::vector<double>& least, double room);
