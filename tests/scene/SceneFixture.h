#pragma once
// A scene engine bound to test hosts, scripts assembled with tools/ldeasm, and ticks stepped
// one by one against the test clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/testing/Driver.h"
#include "scene/Engine.h"
#include "tests/support/Script.h"

namespace scenetest {

class SceneFixture : public ::testing::Test {
protected:
    SceneFixture();
    ~SceneFixture() override;

    // Writes the assembled source as the script file `name` in the folder LDE of the data
    // root (no extension), and returns its full path.
    std::string WriteScript(const std::string &name, const std::string &source);
    // Writes and opens it (by full path), at an offset.
    void Start(const std::string &source, int32_t offset = -1);
    // Runs ticks until the host was told the scene is done, at most `limit`; the ticks run.
    int RunToEnd(int limit = 200);
    void Tick(int n = 1);
    void Advance(uint32_t ms);

    // What the engine did outside itself, in order: "done", "box:TEXT", "error:TEXT",
    // "sound:NAME:FLAGS", "stop".
    std::vector<std::string> Events();
    int DoneCount();
    std::vector<std::string> Errors();
    // Queues the modal result of the next box.
    void Answer(int modalResult);

    // Pictures: BMP\NAME.BMP filled with a colour ($BBGGRR), and its mask BMP\MASK\NAME.BMP,
    // black (drawn) inside the rectangle and white (transparent) elsewhere, where the picture
    // then turns black.
    void Picture(const std::string &name, int w, int h, TColor colour);
    void MaskFor(const std::string &name, int w, int h, const TRect &opaque);
    // A pixel of the background image, as $BBGGRR.
    TColor Pixel(int x, int y);
    // The object of the Bmp kind with an id (null when none).
    Sprite *Bmp(int id);

    // Variable n (from 1) of a depth; "<none>" when there is no such variable.
    std::string Var(int n, int depth = 0);
    std::vector<std::string> TraceLines();
    void EnableTrace();
    // Writes a catalogue (msgwrite source) at a path relative to the data root.
    void Catalogue(const std::string &relative, const std::string &source);
    // The screen cursor; the mouse shown, not confined and with the default cursor.
    int ScreenCursor();
    bool MouseFree();

    testsupport::TempDir dir;
    platform::testing::Driver driver;
    TForm *form = nullptr;    // the host: the main window
    TImage *image = nullptr;  // its background image, 640 by 480
    TPanel *panel = nullptr;  // its side panel
    std::string lde;   // the data root's LDE folder
    std::string oldFolder;
    std::string wave; // a short WAV file's bytes
    std::unique_ptr<TVTE> engine;
};

} // namespace scenetest
