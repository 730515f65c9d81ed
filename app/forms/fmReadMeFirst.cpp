/*
 * Builds the controls first and reads the file last, so that a failed open can simply return and
 * leave a usable window with no text.
 */
#include "app/forms/fmReadMeFirst.h"

#include <fstream>

#include "app/forms/RtfText.h"
#include "foundation/text/XalUtils.h"
#include "platform/Application.h"

using namespace platform::forms;

TfmReadMeFirst::TfmReadMeFirst(const std::string& folder)
    : TForm("ReadMeFirst", platform::Application().Title() + ": Read Me First") {
    Width = 623;
    Height = 574;
    Resizable = true;
    FText = &Add<TMemo>("RichEdit", "");
    FText->ReadOnly = true;
    // A way out that is not the window's close box; Return and Escape press it too.
    auto& ok = Add<TButton>("OK", "OK", TModalResult::Ok);
    ok.Default = true;
    ok.Cancel = true;
    ok.Width = 90;
    HeadlessAnswers = {"OK"};
    const std::string path = (folder.empty() ? GetExeDir() : folder) + kFileName;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    // The buffer starts at the full limit and is then cut to what arrived. A shorter file sets the
    // stream's fail state, so gcount, not that state, tells how much was read.
    std::string bytes(kMaxFileBytes, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    FText->Text = RtfToText(bytes);
}

const std::string& TfmReadMeFirst::Text() const { return FText->Text; }
