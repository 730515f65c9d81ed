#pragma once
// Machines of one process that keep the game parameters in step: the world they share (camps,
// units, the database, the codecs with the parameters' classes) and each machine's session
// manager, synchronisation, parameters and handlers.
#include <string>

#include "foundation/memory/XalGC.h"
#include "qdl/db/QDLDatabase.h"
#include "session/NetBatchFixture.h"
#include "session/net/NetworkClassAllowList.h"
#include "session/params/GameParamSynchro.h"
#include "session/params/ParamJeu.h"
#include "session/params/SessionContentManager.h"
#include "world/WorldContext.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

// The world's camps and units, the database, the codecs with the parameters' classes.
struct TParamsWorld {
    TParamsWorld() {
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        ResetUnitXalList();
        TCamp::InitCamps();
        AllowParamSynchroNetworkClasses();
        Db = XalNew<TQDLDatabase>();
    }
    ~TParamsWorld() {
        XalFree(Db);
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
        WorldContext().LocalCamp = nullptr;
    }
    TNetCodecScope Codecs;
    TQDLDatabase* Db;
};

// One machine: its session manager, synchronisation, parameters and handlers. Machines of one
// process share the database, so each has its own local information, filed under its own name.
struct TParamsMachine {
    TParamsMachine(TReseauDataKindManager* kinds, const std::string& tag) {
        Info = XalNew<TPlayerInfo>();
        TQDLDatabase::Global()->AddObject("Test/" + tag, Info);
        Synchro = XalNew<TGameParamSynchro>(Net.M, kinds);
        Params = XalNew<TParamJeuReseau>();
        Params->LocalInfo = Info;
        Params->LocalPlayerId = [this] { return Net.LocalId(); };
        auto* carte = XalNew<TCarteInfo>();
        carte->NomCarteDev = "Duel";
        carte->StartingPointList = {{"Nord", false}, {"Sud", false}};
        Params->GetCarteList()->Add(carte);
        Params->SelectMap("duel");
        Content = XalNew<TSessionContentManager>(Net.M, Params, Synchro);
        Content->ReplayLayer = &Net.Layer;
        Content->Bind();
    }
    ~TParamsMachine() {
        XalFree(Content);
        XalFree(Synchro);
        XalFree(Params);
        XalFree(Info);
    }
    uint32_t Id() const { return Net.LocalId(); }
    TNetMachine Net;
    TPlayerInfo* Info;
    TGameParamSynchro* Synchro;
    TParamJeuReseau* Params;
    TSessionContentManager* Content;
};

