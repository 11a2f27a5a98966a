#include "app/win/COutputChoiceMenu.h"

#include <string>

#include "app/win/ResourceText.h"
#include "app/win/resource.h"

namespace app::win {

const COutputChoiceMenu::Item COutputChoiceMenu::kItems[] = {
    {IDM_UNICODE_NAMES, IDS_UNICODE_NAMES, L"UnicodeNames", &convert::OutputChoices::unicodeNames},
    {IDM_PREVIEW, IDS_PREVIEW, L"Preview", &convert::OutputChoices::preview},
    {IDM_RLE, IDS_RLE, L"Rle", &convert::OutputChoices::rle},
    {IDM_PAGE_PALETTES, IDS_PAGE_PALETTES, L"PagePalettes", &convert::OutputChoices::pagePalettes},
    {IDM_SWATCHES, IDS_SWATCHES, L"Swatches", &convert::OutputChoices::swatches},
};

UINT COutputChoiceMenu::CheckState(const Item& item) const {
    return settings_.ReadFlag(item.value) ? MF_CHECKED : MF_UNCHECKED;
}

void COutputChoiceMenu::AppendTo(HMENU menu) const {
    for (const Item& item : kItems) {
        const std::wstring text = ResourceText(instance_, item.text);
        AppendMenuW(menu, MF_STRING | CheckState(item), item.command, text.c_str());
    }
}

void COutputChoiceMenu::UpdateChecks(HMENU menu) const {
    for (const Item& item : kItems)
        CheckMenuItem(menu, item.command, MF_BYCOMMAND | CheckState(item));
}

bool COutputChoiceMenu::Toggle(UINT command) const {
    for (const Item& item : kItems) {
        if (item.command != command) continue;
        settings_.WriteFlag(item.value, !settings_.ReadFlag(item.value));
        return true;
    }
    return false;
}

convert::OutputChoices COutputChoiceMenu::Choices() const {
    convert::OutputChoices choices;
    for (const Item& item : kItems) choices.*item.choice = settings_.ReadFlag(item.value);
    return choices;
}

}  // namespace app::win
