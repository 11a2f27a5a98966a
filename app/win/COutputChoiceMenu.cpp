/*
 * Builds, reads and flips check items whose index in convert::kOutputChoices links menu command,
 * settings name and option flag. Each call reads the settings afresh, and a toggle leaves existing
 * menus alone, so a menu kept open to reuse needs UpdateChecks before it is shown again.
 */
#include "app/win/COutputChoiceMenu.h"

#include "app/win/resource.h"
#include "base/WidePath.h"

namespace app::win {

namespace {

// The system menu's commands are multiples of 16 (it keeps the low four bits for itself).
constexpr UINT kCommandStep = 0x10;

// Index 2 gives the first command plus 0x20. The first must itself be a multiple of 16, since the
// dialog masks the low four bits before calling Toggle.
UINT CommandAt(std::size_t index) {
    return IDM_FIRST_OUTPUT_CHOICE + static_cast<UINT>(index) * kCommandStep;
}

std::wstring SettingsName(const convert::OutputChoice& choice) {
    return base::WideFromUtf8(choice.settingsName);
}

}  // namespace

UINT COutputChoiceMenu::CommandOf(const std::string& option) {
    for (std::size_t i = 0; i < convert::kOutputChoices.size(); ++i) {
        if (option == convert::kOutputChoices[i].option) return CommandAt(i);
    }
    return 0;
}

bool COutputChoiceMenu::IsOn(const convert::OutputChoice& choice) const {
    return settings_.ReadFlag(SettingsName(choice).c_str());
}

void COutputChoiceMenu::AppendTo(HMENU menu) const {
    for (std::size_t i = 0; i < convert::kOutputChoices.size(); ++i) {
        const convert::OutputChoice& choice = convert::kOutputChoices[i];
        // An access key of R appends "(&R)"; the ampersand makes it the item's keyboard key.
        const std::wstring text =
            base::WideFromUtf8(std::string(choice.text) + "(&" + choice.accessKey + ")");
        AppendMenuW(menu, MF_STRING | (IsOn(choice) ? MF_CHECKED : MF_UNCHECKED), CommandAt(i),
                    text.c_str());
    }
}

void COutputChoiceMenu::UpdateChecks(HMENU menu) const {
    for (std::size_t i = 0; i < convert::kOutputChoices.size(); ++i) {
        CheckMenuItem(
            menu, CommandAt(i),
            MF_BYCOMMAND | (IsOn(convert::kOutputChoices[i]) ? MF_CHECKED : MF_UNCHECKED));
    }
}

bool COutputChoiceMenu::Toggle(UINT command) const {
    for (std::size_t i = 0; i < convert::kOutputChoices.size(); ++i) {
        if (CommandAt(i) != command) continue;
        const convert::OutputChoice& choice = convert::kOutputChoices[i];
        // Flips what is stored now, not what the menu showed, which may be older.
        settings_.WriteFlag(SettingsName(choice).c_str(), !IsOn(choice));
        return true;
    }
    return false;
}

void COutputChoiceMenu::Apply(convert::ConversionOptions& options) const {
    for (const convert::OutputChoice& choice : convert::kOutputChoices) {
        // `flag` is a pointer to member, so fields without a table entry keep their values.
        options.*choice.flag = IsOn(choice);
    }
}

}  // namespace app::win
