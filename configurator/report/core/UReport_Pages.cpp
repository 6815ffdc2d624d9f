/*
 * Does arithmetic on measured sizes and keeps nothing between calls. Paginate walks the units
 * once, with y as the height used on the current page, and asks Kept_Height how much a unit must
 * take along. Column_Widths is separate and divides a table's room among its columns.
 */
#include "UReport_Pages.h"

namespace {

// The height from the top of unit `i` down to the foot of the first unit at
// or after `i` that is not Keep_With_Next (inclusive), `i`'s space excluded.
double Kept_Height(const std::vector<TFlow_Unit>& units, std::size_t i) {
    double h = units[i].Height;
    while (units[i].Keep_With_Next && i + 1 < units.size()) {
        ++i;
        h += units[i].Space_Before + units[i].Height;
    }
    return h;
}

} // namespace

std::vector<TPage_Units> Paginate(const std::vector<TFlow_Unit>& units, double page_height) {
    std::vector<TPage_Units> pages(1);
    double y = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const TFlow_Unit& u = units[i];
        if (!pages.back().empty()) {
            double need = u.Space_Before + u.Height;
            // On a page of 100 with y at 80, a heading of 10 kept with a row of 20 needs 30 and
            // moves on, though it would fit alone. A run taller than a page is not held together,
            // and the unit is judged by itself.
            if (u.Keep_With_Next) {
                const double kept = Kept_Height(units, i);
                if (kept <= page_height)
                    need = u.Space_Before + kept;
            }
            if (y + need <= page_height) {
                y += u.Space_Before;
            } else {
                pages.emplace_back();
                y = 0;
            }
        }
        // The repeated header takes the top of the page, and y starts at its height so that the
        // unit lands below it.
        if (pages.back().empty() && u.Header >= 0 && std::size_t(u.Header) < i) {
            pages.back().push_back({std::size_t(u.Header), 0, true});
            y = units[std::size_t(u.Header)].Height;
        }
        pages.back().push_back({i, y, false});
        y += u.Height;
    }
    return pages;
}

std::vector<double> Column_Widths(const std::vector<double>& natural,
                                  const std::vector<double>& least, double room) {
    const std::size_t n = natural.size();
    std::vector<double> widths = natural;
    double sum = 0;
    for (double w : natural)
        sum += w;
    if (sum <= room || n == 0)
        return widths;
    const double fair = room / double(n);
    double left = room, wide_natural = 0, wide_least = 0;
    for (std::size_t c = 0; c < n; ++c) {
        if (natural[c] <= fair) {
            left -= natural[c];
        } else {
            wide_natural += natural[c];
            wide_least += least[c];
        }
    }
    for (std::size_t c = 0; c < n; ++c) {
        if (natural[c] <= fair)
            continue;
        // Room 100, natural 20, 100, 60 and least 10, 40, 20: the first keeps 20, leaving 80, and
        // the others get 40 + 60 * 20 / 100 = 52 and 28. The divisor is above zero, since the
        // natural widths exceed the room and so wide_natural exceeds left.
        if (wide_least < left)
            widths[c] = least[c] +
                        (natural[c] - least[c]) * (left - wide_least) / (wide_natural - wide_least);
        else
            widths[c] = left * least[c] / wide_least;
    }
    return widths;
}
