// The unit-kind caracs' load checks: each missing effect or out-of-range value shows its box,
// named by the class, and loading goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/descriptors/EffetDescriptor.h"
#include "platform/Dialog.h"
#include "render/world/graphics/UnitKindCaracs.h"

namespace {
// Copies the texts in the order shown, so one comparison checks wording, order and number
// together. The copies do not depend on the dialogs being kept.
std::vector<std::string> ShownTexts(const platform::TScopedDialogs& dialogs) {
    std::vector<std::string> texts;
    for (const auto& d : dialogs.Headless.Shown()) texts.push_back(d.Text);
    return texts;
}
}  // namespace

TEST(UnitKindCarac, ACrawlerReportsWhatIsMissingInOrderAndKeepsItsValues) {
    platform::TScopedDialogs dialogs;
    auto* effect = XalNew<TEffetDescriptorTerminal>();
    auto* crawler = XalNew<TGraphicCarac3DWalkerTireurRampeur>();
    // One effect fills six of the fields, leaving EffetSeRelever null. With the proportion at -0.5
    // that makes exactly two boxes, the missing effect before the bad value.
    crawler->EffetMouvement = crawler->EffetRepos = crawler->EffetTir = effect;
    crawler->EffetReposCouche = crawler->EffetRamper = crawler->EffetSeCoucher = effect;
    crawler->ProportionVitesseCouche = -0.5f;
    crawler->XalLoaded();
    const std::string cls = "TGraphicCarac3DWalkerTireurRampeur";
    EXPECT_EQ(ShownTexts(dialogs), (std::vector<std::string>{"Il faut definir EffetSeRelever dans " + cls,
                                                             "Il faut definir ProportionVitesseCouche >= 0 dans " + cls}));
    EXPECT_FLOAT_EQ(crawler->ProportionVitesseCouche, -0.5f) << "reported, not repaired";
    // Shown boxes accumulate, so without clearing, the two from the first load would still be
    // there when the corrected crawler is expected to show none.
    dialogs.Headless.ClearShown();
    crawler->EffetSeRelever = effect;
    crawler->ProportionVitesseCouche = 0;
    crawler->XalLoaded();
    EXPECT_TRUE(dialogs.Headless.Shown().empty()) << "zero is accepted";
    XalFree(crawler);
    XalFree(effect);
}

TEST(UnitKindCarac, AMobileNeedsOnlyItsMovementAndRest) {
    platform::TScopedDialogs dialogs;
    auto* walker = XalNew<TGraphicCarac3DMobile>();
    // No field is set, so each required effect is reported: two boxes, and the class name in them
    // is the object's own.
    walker->XalLoaded();
    EXPECT_EQ(ShownTexts(dialogs), (std::vector<std::string>{"Il faut definir EffetMouvement dans TGraphicCarac3DMobile",
                                                             "Il faut definir EffetRepos dans TGraphicCarac3DMobile"}));
    XalFree(walker);
    dialogs.Headless.ClearShown();
    auto* altar = XalNew<TGraphicCarac3DAltar>();
    altar->AttenteEnSecondeAvantReSpawn = -1;
    altar->XalLoaded();
    EXPECT_EQ(dialogs.Headless.Shown().size(), 3u);
    XalFree(altar);
}

TEST(UnitKindCarac, TransportsAndDropZonesWantARoomAboveZeroAndAcceptAZeroInterval) {
    platform::TScopedDialogs dialogs;
    auto* effect = XalNew<TEffetDescriptorTerminal>();
    auto* transport = XalNew<TGraphicCarac3DTransportWalker>();
    transport->EffetMouvement = transport->EffetRepos = transport->EffetReposPourEntree = effect;
    // All five effects are given, so only the two numbers are in play. Both are 0: the interval
    // passes and the capacity, which must be above 0, gives the single box.
    transport->EntreeDescriptor = transport->PassageDescriptor = effect;
    transport->IntervalleEnSecondes = 0;
    transport->CapaciteMaximum = 0;
    transport->XalLoaded();
    EXPECT_EQ(ShownTexts(dialogs),
              (std::vector<std::string>{"Il faut definir CapaciteMaximum > 0 dans TGraphicCarac3DTransportWalker"}));
    dialogs.Headless.ClearShown();
    auto* zone = XalNew<TGraphicCarac3DDropZone>();
    zone->XalLoaded();
    // Asserted rather than expected, because the next line reads the first box and needs it to
    // exist. An untouched zone reports its capacity before anything else.
    ASSERT_EQ(dialogs.Headless.Shown().size(), 7u);
    EXPECT_EQ(dialogs.Headless.Shown()[0].Text, "Il faut definir CapaciteMaximum > 0 dans TGraphicCarac3DDropZone");
    XalFree(zone);
    XalFree(transport);
    // The test frees the shared effect itself, once, after the transport whose five fields point
    // to it.
    XalFree(effect);
}
