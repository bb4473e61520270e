/*
 * Fills the launch menu from the settings, keeps its controls consistent while the player chooses,
 * and copies the choices back when the dialog is destroyed. The constructor adds the controls that
 * OnInitDialog then ticks, disables or fills before it starts the loading thread. Changes of
 * screen mode or colour depth go through UpdateSizeButtons, which keeps sizeIndex and the Launch
 * button in step with the sizes the mode table allows. OnDestroy reads the controls into settings_
 * and writes them out only when the save box is ticked.
 */
#include "App/LaunchMenuDialog.h"

#include "App/DialogTexts.h"
#include "App/Settings.h"
#include "Data/TextIds.h"

#include <algorithm>
#include <cstdio>

namespace {

// When the chosen size is impossible, the first possible one in this order is taken.
constexpr int kFallbackOrder[6] = {1, 0, 2, 3, 4, 5};

} // namespace

LaunchMenuDialog::LaunchMenuDialog(Settings& settings, const DisplayModeTable& modes,
                                   LaunchMenuServices services, bool japanese)
    : settings_(settings), modes_(modes), services_(std::move(services)) {
    using plat::ControlKind;
    caption = DialogText(kLaunchMenuCaptionText, japanese);
    // Only a default: OnInitDialog copies versionText into the control, so another text has to be
    // set before that.
    versionText = Txt(txt::LaunchMenuVersionDefault);
    auto add = [&](int id, ControlKind kind, int group) {
        plat::DialogControl c;
        c.id = id;
        c.kind = kind;
        c.text = id >= 0 ? DialogText(id, japanese) : "";
        c.group = DialogText(group, japanese);
        AddControl(std::move(c));
    };
    add(kIdWindow, ControlKind::RadioButton, kGroupScreenModeText);
    add(kIdFullScreen, ControlKind::RadioButton, kGroupScreenModeText);
    add(kIdColor16, ControlKind::CheckBox, kGroupScreenModeText);
    add(kIdNoVsync, ControlKind::CheckBox, kGroupScreenModeText);
    for (int id : kSizeIds) {
        add(id, ControlKind::RadioButton, kGroupScreenSizeText);
        // Three by two in either language.
        Find(id)->columns = 3;
    }
    add(kIdHighQuality, ControlKind::CheckBox, kGroupGraphicsText);
    add(kIdOptimised, ControlKind::CheckBox, kGroupGraphicsText);
    add(kIdSoftwareVertexShader, ControlKind::CheckBox, kGroupGraphicsText);
    add(kIdUseGamepad, ControlKind::CheckBox, kGroupInputText);
    add(kIdGamepadList, ControlKind::ComboBox, kGroupInputText);
    add(kIdJapanese, ControlKind::RadioButton, kGroupLanguageText);
    add(kIdEnglish, ControlKind::RadioButton, kGroupLanguageText);
    add(kIdVersion, ControlKind::RightText, kGroupVersionText);
    add(kIdRelease, ControlKind::RightText, kGroupVersionText);
    add(kIdSaveSettings, ControlKind::CheckBox, kGroupTitleText);
    add(kIdLaunch, ControlKind::DefaultButton, kGroupTitleText);
    add(kIdExit, ControlKind::PushButton, kGroupTitleText);
}

std::string LaunchMenuDialog::FormatVersion(int major, int minor) {
    char text[64];
    // A text longer than 63 characters is cut off, as snprintf keeps the last byte for the
    // terminator.
    std::snprintf(text, sizeof text, Txt(txt::LaunchMenuVersionFormat), major, minor);
    return text;
}

void LaunchMenuDialog::OnInitDialog() {
    // The index is used unchecked on a row of six, so a saved 7 becomes 5 and a saved -1 becomes
    // 0.
    sizeIndex = std::clamp(settings_.screenSizeIndex, 0, 5);
    int kind;
    if (settings_.fullScreen) {
        SetCheck(kIdFullScreen, true);
        // Taken from the settings, because the colour box gets its tick only after the size
        // buttons are updated.
        kind = settings_.color16 ? kKindFullScreen16 : kKindFullScreen32;
    } else {
        Enable(kIdColor16, false);
        Enable(kIdNoVsync, false);
        SetCheck(kIdWindow, true);
        kind = kKindWindow;
    }
    UpdateSizeButtons(kind);

    SetCheck(kIdColor16, settings_.color16);
    SetCheck(kIdNoVsync, settings_.noVsync);
    SetCheck(kIdHighQuality, settings_.highQuality);
    Enable(kIdOptimised, false);
    SetCheck(kIdSoftwareVertexShader, settings_.softwareVertexShader);
    FillGamepadList();
    SetText(kIdVersion, versionText);
    SetText(kIdRelease, Txt(txt::LaunchMenuReleaseLabel));
    SetCheck(settings_.english ? kIdEnglish : kIdJapanese, true);
    SetCheck(kIdSaveSettings, true);

    // A missing service counts as a failure, just like one that returns false.
    if (!services_.startLoadingThread || !services_.startLoadingThread()) {
        if (services_.reportThreadFailure) {
            services_.reportThreadFailure();
        }
        result = kThreadFailed;
        EndDialog(kThreadFailed);
    }
}

// Enables the sizes possible in this mode and settles on one: sizeIndex if the row allows it, else
// a possible size that is still ticked, else the first possible one in kFallbackOrder. With
// sizeIndex 4 and only sizes 0 and 2 possible, size 4 loses its tick, the fallback skips 1 and
// takes 0, and sizeIndex becomes 0. The earlier choice of 4 is then forgotten, even if a later
// mode allows it.
void LaunchMenuDialog::UpdateSizeButtons(int kind) {
    const bool* row = modes_.possible[std::clamp(kind, 0, 2)];
    bool anyChecked = false;
    for (int i = 0; i < 6; ++i) {
        const bool wasChecked = IsChecked(kSizeIds[i]);
        Enable(kSizeIds[i], row[i]);
        if (!row[i] && wasChecked) {
            SetCheck(kSizeIds[i], false);
        } else if (wasChecked) {
            anyChecked = true;
        }
    }
    auto checkOnly = [&](int index) {
        for (int i = 0; i < 6; ++i) {
            SetCheck(kSizeIds[i], i == index);
        }
        sizeIndex = index;
        anyChecked = true;
    };
    if (row[sizeIndex]) {
        checkOnly(sizeIndex);
    } else if (!anyChecked) {
        for (int index : kFallbackOrder) {
            if (row[index]) {
                checkOnly(index);
                break;
            }
        }
    }
    // Stays off only when the row has no possible size at all, since the fallback otherwise finds
    // one.
    Enable(kIdLaunch, anyChecked);
}

void LaunchMenuDialog::FillGamepadList() {
    gamepadId = settings_.gamepadIndex;
    if (gamepadId < 0 || gamepadId >= services_.joystickSlots) {
        gamepadId = 0;
    }
    plat::DialogControl* list = Find(kIdGamepadList);
    list->items.clear();
    list->selection = -1;
    if (services_.gamepads.empty()) {
        Enable(kIdUseGamepad, false);
        Enable(kIdGamepadList, false);
        return;
    }
    SetCheck(kIdUseGamepad, settings_.useGamepad);
    for (const GamepadEntry& pad : services_.gamepads) {
        list->items.push_back({pad.displayName, pad.joystickId});
        // The selection is a list position, not a joystick id: with pads 2 and 5 attached and 5
        // saved, it becomes 1.
        if (pad.joystickId == gamepadId) {
            list->selection = static_cast<int>(list->items.size()) - 1;
        }
    }
    // A saved pad that is no longer attached: offer the first one rather than none.
    if (list->selection < 0) {
        list->selection = 0;
    }
}

plat::DialogGamepad LaunchMenuDialog::Gamepad() const {
    plat::DialogGamepad pad;
    pad.pressButton = settings_.padButtons[0];
    pad.cancelButton = settings_.padButtons[1];
    const plat::DialogControl* list = Find(kIdGamepadList);
    // Without a valid selection, joystickId keeps the default of DialogGamepad.
    if (list != nullptr && list->selection >= 0 && list->selection < static_cast<int>(list->items.size())) {
        pad.joystickId = list->items[static_cast<size_t>(list->selection)].data;
    }
    return pad;
}

int LaunchMenuDialog::CheckedSizeIndex() const {
    for (int i = 0; i < 6; ++i) {
        if (IsChecked(kSizeIds[i])) {
            return i;
        }
    }
    // With no size ticked, the last settled index stands.
    return sizeIndex;
}

void LaunchMenuDialog::OnCommand(int id) {
    switch (id) {
    case kIdLaunch:
        result = kLaunch;
        EndDialog(kLaunch);
        return;
    case kIdExit:
        result = kExit;
        EndDialog(kExit);
        return;
    case kIdFullScreen:
        Enable(kIdColor16, true);
        Enable(kIdNoVsync, true);
        // The table has a separate row for each colour depth, so the box has to be read again on
        // every switch to full screen.
        UpdateSizeButtons(IsChecked(kIdColor16) ? kKindFullScreen16 : kKindFullScreen32);
        return;
    case kIdWindow:
        Enable(kIdColor16, false);
        Enable(kIdNoVsync, false);
        UpdateSizeButtons(kKindWindow);
        return;
    case kIdColor16:
        UpdateSizeButtons(IsChecked(kIdColor16) ? kKindFullScreen16 : kKindFullScreen32);
        return;
    default:
        break;
    }
    for (int sizeId : kSizeIds) {
        if (id == sizeId) {
            sizeIndex = CheckedSizeIndex();
        }
    }
}

// Stores the choices without looking at result, so how the menu was left makes no difference here.
void LaunchMenuDialog::OnDestroy() {
    settings_.fullScreen = IsChecked(kIdFullScreen);
    settings_.color16 = IsChecked(kIdColor16);
    settings_.noVsync = IsChecked(kIdNoVsync);
    settings_.screenSizeIndex = sizeIndex;
    settings_.highQuality = IsChecked(kIdHighQuality);
    settings_.optimised = IsChecked(kIdOptimised);
    settings_.softwareVertexShader = IsChecked(kIdSoftwareVertexShader);
    settings_.useGamepad = IsChecked(kIdUseGamepad);
    const plat::DialogControl* list = Find(kIdGamepadList);
    // The pick is read from the list only now; until then gamepadId still holds the id
    // FillGamepadList started with.
    if (!services_.gamepads.empty() && list->selection >= 0) {
        gamepadId = list->items[static_cast<size_t>(list->selection)].data;
        settings_.gamepadIndex = gamepadId;
    } else {
        settings_.gamepadIndex = 0;
    }
    if (services_.setJoystickId) {
        // -1 stands for no pad in use, while gamepadIndex still remembers the one picked.
        services_.setJoystickId(settings_.useGamepad ? gamepadId : -1);
    }
    settings_.english = IsChecked(kIdEnglish);
    // Has to follow the assignments above, so that the written settings include every choice.
    if (IsChecked(kIdSaveSettings) && services_.writeSettings) {
        services_.writeSettings();
    }
}
