#pragma once
// The lists of profiles the inspector walks, and the list of all those lists.

#include <cstdint>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/services/XalProfile.h"

// A list of profiles; it never owns them. Every profile list joins the list of lists while
// it exists.
class TListProfile : public TNewList {
    XAL_CLASS(TListProfile, TNewList)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    virtual bool IsProfileList() const { return true; }

    int32_t Count() const { return GetCount(); }
    TXalProfile* GetItem(int32_t i) const { return static_cast<TXalProfile*>(TNewList::GetItem(i)); }
    // Byte comparison of the names.
    void SortByName();
    // Appends this list's profiles to `into` (sorted by name first).
    virtual void Gather(TListProfile* into);
};

class TListProfileNoSort : public TListProfile {
    XAL_CLASS(TListProfileNoSort, TListProfile)
public:
    void Gather(TListProfile* into) override;
};

// A task layer as the profiler sees it: its own profile and the profiles of its list.
class IIProfiledLayer {
public:
    virtual ~IIProfiledLayer() = default;
    virtual TXalProfile* GetLayerProfile() = 0;
    virtual TListProfile* GetLayerProfileList() = 0;
};

class TListProfile_Calque : public TListProfile {
    XAL_CLASS(TListProfile_Calque, TListProfile)
public:
    void AddLayer(IIProfiledLayer* layer) { FLayers.push_back(layer); }
    void RemoveLayer(IIProfiledLayer* layer);
    void Gather(TListProfile* into) override;

private:
    std::vector<IIProfiledLayer*> FLayers;
};

// The list of all profile lists.
class TListOfListProfile : public TNewList {
    XAL_CLASS(TListOfListProfile, TNewList)
public:
    TListProfile* GetList(int32_t i) const { return static_cast<TListProfile*>(TNewList::GetItem(i)); }
};
