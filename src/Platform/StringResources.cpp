/*
 * Looks up the program's user messages in a fixed table that holds English and Japanese text side
 * by side. A lookup walks the table from the top, matches the id, picks one column by language and
 * returns a pointer straight into the constant text. There is no loading step and no state shared
 * between calls, and the caller must not free the result. Some texts are printf patterns, which
 * come back unformatted for the caller to fill in.
 */
#include "Platform/StringResources.h"

namespace plat {

namespace {

// One message in both languages. Where a text holds conversions, as 130 and 133 do with PL%d.%04d,
// both columns must keep them in the same number, type and order, since the same arguments serve
// either language; versions 1 and 23 print as PL1.0023.
struct ResourceEntry {
    unsigned id;
    const char* english;
    const char* japanese;
};

// 118 and 119 describe the drawing check this build makes (video system and
// an OpenGL 3.3 context) instead of the Direct3D library binding.
constexpr ResourceEntry kResources[] = {
    {106, "Exit", "終了"},
    {107, "Aborting.\nPlease wait ...", "中止しています。\nしばらくお待ちください ..."},
    {109, "Failed to create thread.", "スレッドの作成に失敗しました。"},
    {111, "Failed to set API Hook.", "APIフックの設定に失敗しました。"},
    {112, "Can't find data files, or the version number of the data files is wrong.",
     "データファイルが見つからないか、データファイルのバージョン番号が正しくありません。"},
    {114, "Failed to initialize the graphics.", "グラフィックスの初期化に失敗しました。"},
    {115,
     "A new system data file \"QUILLFIRE#.qfsys\" has been created.\n"
     "To carry over the records and settings of an earlier version,\n"
     "copy its system data file into the program's folder.",
     "新しいシステムデータファイル「QUILLFIRE#.qfsys」を作成しました。\n"
     "以前のバージョンの記録と設定を引き継ぐには、\n"
     "そのシステムデータファイルをプログラムのフォルダにコピーしてください。"},
    {116, "Failed to initialize the sound device.\nTrying to initialize the game without sound.",
     "サウンドデバイスの初期化に失敗しました。\nサウンドなしでゲームの起動を試みます。"},
    {117, "Failed to create game screen.", "ゲーム画面の作成に失敗しました。"},
    {118, "Can't initialize the video system.\nPlease check whether a display is available.",
     "ビデオシステムを初期化できません。\nディスプレイが使用できるか確認してください。"},
    {119,
     "Can't create an OpenGL 3.3 drawing context.\nPlease check whether the graphics driver supports "
     "OpenGL 3.3.",
     "OpenGL 3.3の描画コンテキストを作成できません。\nグラフィックスドライバがOpenGL 3.3に対応しているか確認"
     "してください。"},
    {120, "System Data", "システムデータ"},
    {121,
     "Newer version of the System Data File has been loaded.\nSome parts of the record\\/settings may be "
     "lost.",
     "新しいバージョンのシステムデータファイルを読み込みました。\n記録\\/"
     "設定の一部が失われる可能性があります。"},
    {122,
     "Older version of the System Data File has been loaded.\nSome parts of the record\\/settings are "
     "transfered.",
     "古いバージョンのシステムデータファイルを読み込みました。\n記録\\/設定の一部を引き継ぎました。"},
    {124, "Select a replay file", "リプレイファイルを選択してください"},
    {125, "Can't open the selected file.", "選択したファイルを開けません。"},
    {126, "This file is not a replay file.", "このファイルはリプレイファイルではありません。"},
    {127, "The version of the replay file is not correct.",
     "リプレイファイルのバージョンが正しくありません。"},
    {128, "This replay file is collapsed.", "このリプレイファイルは壊れています。"},
    {129, "An unexpected system error has occurred.", "予期しないシステムエラーが発生しました。"},
    {130,
     "Can't replay the game because the major version of the game has changed.\nThis replay file can be "
     "played at "
     "the version PL%d.%04d.",
     "ゲームのメジャーバージョンが変更されたため、リプレイを再生できません。\nこのリプレイファイルはバージョ"
     "ン"
     "PL%d.%04dで再生できます。"},
    {131, " (Code:", " (コード:"},
    {132, "Replay file", "リプレイファイル"},
    {133,
     "Can't replay the game correctly because the minor version of the game has changed.\nThis replay file "
     "can be "
     "played correctly at the version PL%d.%04d.",
     "ゲームのマイナーバージョンが変更されたため、リプレイを正しく再生できません。\nこのリプレイファイルは"
     "バージョンPL%d.%04dで正しく再生できます。"},
};

} // namespace

const char* ResourceString(unsigned id, Language language) {
    // Ids have gaps (107 is followed by 109), so they are compared rather than used as an index;
    // if an id appeared twice, the first row would win.
    for (const ResourceEntry& e : kResources) {
        if (e.id == id) {
            // Any language but English reads the Japanese column.
            const char* text = language == Language::English ? e.english : e.japanese;
            // A null or empty text counts as missing, so the caller gets null instead of a blank
            // message.
            return (text != nullptr && text[0] != '\0') ? text : nullptr;
        }
    }
    return nullptr;
}

} // namespace plat
