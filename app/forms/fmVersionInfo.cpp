/*
 * Reads the run's switches once while the window is built and shows them in controls that undo
 * clicks. A check box goes back to the value it had at the end of construction, while the radio
 * group reads the command line again on each change. The pass that guards the boxes therefore has
 * to come after they are made and ticked.
 */
#include "app/forms/fmVersionInfo.h"

#include "foundation/memory/PileAlloc.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/StartupSwitches.h"
#include "foundation/services/XalLigneCommande.h"
#include "platform/TextCase.h"

using namespace platform::forms;

namespace {
// The position in this list is the radio item's index, and the words are both the captions and the
// values accepted for "-ModeDesalloc". The first one is also the fallback.
const std::vector<std::string> kModes = {"RealFree", "GC", "GCLite", "GCAfterLoading", "NeverCleanGC"};

bool Option(const char* name) {
    const TXalLigneCommande* o = XalLigneCommande();
    // Without a command line object a switch counts as off.
    return o && o->GetBool(name);
}
}  // namespace

int TfmVersionInfo::ModeDesallocIndex(const std::string& word) {
    // "gclite" matches the third word and gives 2; an empty or unknown word runs through the loop
    // and gives 0, "RealFree".
    for (size_t i = 0; i < kModes.size(); ++i)
        if (platform::SameTextAZ(word, kModes[i])) return int(i);
    return 0;
}

TfmVersionInfo::TfmVersionInfo() : TForm("VersionInfo", "VersionInfo") {
    Width = 420;
    Height = 430;
    auto& modes = Add<TRadioGroup>("ModeDesalloc", "ModeDesalloc", kModes);
    auto& compiler = Add<TGroupBox>("Compilateur", "Compilateur");
    for (const char* box : {"Assert", "Optimisation", "GarbageCollector", "LiteForm", "FPUExcep", "PL Monitor",
                            "MemCheck", "AllocatorDebug"})
        compiler.Add<TCheckBox>(box, box);
    // Boxes are found by name, so this string and the next have to match entries of the list
    // above.
    Get<TCheckBox>("Optimisation").Checked = true;
    Get<TCheckBox>("LiteForm").Checked = true;

    auto box = [this](const char* name, bool checked) { Add<TCheckBox>(name, name, checked); };
    box("DataPacker", Option("-datapacker"));
    box("Son", Option("-son"));
    box("Music", Option("-UseMusic"));
    box("DirectInput", Option("-DirectInput"));
    box("UltraControl", Option("-UltraControl"));
    // Ticked only when a pile exists and start-up has it enabled; one alone is not enough.
    box("PileAlloc", GetPileAlloc() && XalStartupState().PileEnabled);
    // The program's heaps serve its own objects only: the run time's allocator stays.
    box("NewMalloc", false);
    box("Scripts Compilés", CFFlags() && CFFlags()->FCompileScript);
    Add<TLabel>("ChoixForKVOLabel", "ChoixForKVO");
    auto& kvo = Add<TEdit>("ChoixForKVO", "##ChoixForKVO");
    kvo.ReadOnly = true;
    if (const TXalLigneCommande* o = XalLigneCommande()) kvo.Text = std::to_string(o->GetInt("-ChoixForKVO"));

    // The handler outlives this constructor, so it captures a pointer by value; the control
    // belongs to the form.
    TRadioGroup* group = &modes;
    auto showMode = [group] {
        std::string word;
        if (const TXalLigneCommande* o = XalLigneCommande()) o->GetValue("-ModeDesalloc", word);
        group->SetItemIndex(ModeDesallocIndex(word));
    };
    showMode();
    // Display only: a click shows the option's value again.
    modes.OnChange = [showMode](TControl&) { showMode(); };
    // Every box is display only as well.
    ForEach([](TControl& c) {
        // ForEach hands over controls of other kinds too; the cast picks out the check boxes.
        if (auto* b = dynamic_cast<TCheckBox*>(&c)) {
            // Each box keeps its own copy of its present value. A box added after this pass would
            // stay clickable, and one ticked later in code would fall back to the old value at a
            // click.
            const bool value = b->Checked;
            b->OnChange = [value](TControl& self) { static_cast<TCheckBox&>(self).Checked = value; };
        }
    });
    auto& ok = Add<TButton>("OK", "OK", TModalResult::Ok);
    ok.Default = true;
    ok.Cancel = true;  // the window only shows: Escape closes it as well
    ok.Width = 90;
    HeadlessAnswers = {"OK"};
}
