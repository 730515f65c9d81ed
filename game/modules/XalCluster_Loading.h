#pragma once
// The loading screen: shows its frame and draws one frame at once, so the screen stays up
// while the next module loads; no main loop runs.

#include <string>
#include <vector>

#include "app/modules/XalCluster.h"

class TXalCluster_Loading : public TXalCluster {
    XAL_CLASS(TXalCluster_Loading, TXalCluster)
public:
    static constexpr const char* kNamespace = "M3D/LOADING";
    static constexpr const char* kMask = "DataLight\\Interface2D\\Loading\\*.qdl";

    TXalCluster_Loading() = default;
    explicit TXalCluster_Loading(std::string frameName) : FFrameName(std::move(frameName)) {}
    void Initialise() override;
    // The loading screens this module read go with it; another module reads them again.
    void ReleaseResources() override;
    const std::string& GetFrameName() const { return FFrameName; }

private:
    std::string FFrameName;
    std::vector<TSuperXalObject*> FLoaded;  // the loading screens this module read
};
