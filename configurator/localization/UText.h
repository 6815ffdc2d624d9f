#pragma once
// Qt view of the text table for the windows.
#include "ULanguage.h"

#include <QString>

inline QString Txt(int index) {
    return QString::fromStdString(Text_Table.at(std::size_t(index)));
}
