#pragma once
// The one rule by which the configurator finds the root of its XML files (the
// settings file and the five project files): the document's first element. An
// XML declaration, a comment or a processing instruction that a text editor or
// another tool put in front of it is passed over, so a hand-edited file keeps
// its values. Header-only: every user links pugixml already.
#include <pugixml.hpp>

namespace kolvex {

inline pugi::xml_node Xml_Root(const pugi::xml_document& doc) {
    return doc.document_element();
}

} // namespace kolvex
