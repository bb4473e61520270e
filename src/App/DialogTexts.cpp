/*
 * Finds the caption of a dialog item by its id, in English or Japanese. One constant table holds
 * both languages side by side, and the lookup scans it from the top until an id matches, so there
 * is no state and no set-up call. The result points at a string literal: it stays valid for the
 * whole run and must not be freed.
 */
#include "App/DialogTexts.h"

namespace {

struct Entry {
    int id;
    const char* english;
    const char* japanese;
};

// The order of the rows is free, but ids must stay unique, since a second row with the same id
// would never be reached.
const Entry kEntries[] = {
    {0, "QUILLFIRE# Launch Menu", "QUILLFIRE# 起動メニュー"},
    {1, "Launch", "起動"},
    {2, "Exit", "終了"},
    {1005, "Window", "ウィンドウ"},
    {1007, "Full Screen", "フルスクリーン"},
    {1001, "Use 16bit color", "16ビットカラーを使う"},
    {1018, "Not to wait VSYNC", "垂直同期を待たない"},
    {1003, "320x240", "320x240"},
    {1004, "640x480", "640x480"},
    {1008, "800x600", "800x600"},
    {1009, "1024x768", "1024x768"},
    {1010, "1280x960", "1280x960"},
    {1011, "1600x1200", "1600x1200"},
    {1002, "High Quality Graphics", "高品質グラフィック"},
    {1012, "Optimized Graphics", "最適化グラフィック"},
    {1013, "Software Vertex Shader", "ソフトウェア頂点シェーダ"},
    {1015, "Use Gamepad", "ゲームパッドを使う"},
    {1016, "Save settings", "設定を保存する"},
    {1022, "Japanese", "日本語"},
    {1023, "English", "English"},
    {-1, "Screen Mode", "画面モード"},
    {-2, "Screen Size", "画面サイズ"},
    {-3, "Graphics Settings", "グラフィック設定"},
    {-4, "Input Settings", "入力設定"},
    {-5, "Version Information", "バージョン情報"},
    {-6, "Language Settings", "言語設定"},
    {-7, "QUILLFIRE#", "QUILLFIRE#"},
    {-105, "QUILLFIRE#", "QUILLFIRE#"},
    {-106, "Cancel", "キャンセル"},
    {1021, "Loading Data\nPlease Wait...", "データを読み込んでいます\nしばらくお待ちください..."},
};

} // namespace

const char* DialogText(int id, bool japanese) {
    for (const Entry& e : kEntries) {
        if (e.id == id) {
            return japanese ? e.japanese : e.english;
        }
    }
    // An id without a row, such as 1006, gives an empty text and not null, so callers can use the
    // result unchecked.
    return "";
}
