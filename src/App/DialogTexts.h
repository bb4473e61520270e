#pragma once
// The texts of the launch menu and the loading dialog in both languages, as the dialogs'
// resources would hold them. Id 0 is the launch menu's caption, -105 the loading dialog's.
const char* DialogText(int id, bool japanese);

constexpr int kLaunchMenuCaptionText = 0;
constexpr int kLoadingCaptionText = -105;
constexpr int kLoadingCancelText = -106;
// The frames of the launch menu (group boxes have no id of their own).
constexpr int kGroupScreenModeText = -1;
constexpr int kGroupScreenSizeText = -2;
constexpr int kGroupGraphicsText = -3;
constexpr int kGroupInputText = -4;
constexpr int kGroupVersionText = -5;
constexpr int kGroupLanguageText = -6;
constexpr int kGroupTitleText = -7;
