#pragma once

#include <string>

#include "mrvwriter/MrvWriter.h"

namespace qttest {

// A small valid document: one 2x2 page with one layer whose pixels use palette index 0, the
// background colour, so that the transparency setting changes the output.
inline void WriteSampleMrv(const std::string& path) {
    mrvwriter::MrvDocument document;
    document.palettes.push_back(
        {0, {mrvwriter::Color::Rgb(255, 255, 255), mrvwriter::Color::Rgb(200, 30, 30)}, {}});
    mrvwriter::MrvPage page;
    page.name = "page";
    page.width = 2;
    page.height = 2;
    page.layers.push_back({"layer", true, {0, 1, 1, 0}, {}});
    document.pages.push_back(page);
    mrvwriter::MrvFile(document).WriteTo(path);
}

}  // namespace qttest
