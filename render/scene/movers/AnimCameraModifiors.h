#pragma once
// The modifiers that build or reshape a camera record's working keys once it is loaded:
// appending other records, a pause, a link to another record's start, and a blur that
// resamples the path and averages it over a sliding window. Data assembles camera paths
// from them; the editor's blur button runs the last one.

#include "render/scene/movers/AnimCamera.h"

class TNewList;

class TAnimCameraRecordModifior_AddAtEnd : public TAnimCameraRecordModifior {
    XAL_CLASS(TAnimCameraRecordModifior_AddAtEnd, TAnimCameraRecordModifior)
public:
    TAnimCameraRecordModifior_AddAtEnd();
    void ReleaseResources() override;
    // CameraRecord's keys, or else those of each record of CameraRecordList in order. Every
    // source is copied before anything is appended, so a record appended to itself (or listed
    // twice) gives its keys as they were.
    void Modify(TAnimCameraRecord* record) override;

    TAnimCameraRecord* CameraRecord = nullptr;  // refers
    TNewList* CameraRecordList = nullptr;       // owned
};

class TAnimCameraRecordModifior_AddPause : public TAnimCameraRecordModifior {
    XAL_CLASS(TAnimCameraRecordModifior_AddPause, TAnimCameraRecordModifior)
public:
    // The last key again, Duree seconds later; nothing on a record without keys.
    void Modify(TAnimCameraRecord* record) override;
    float Duree = 0;
};

class TAnimCameraRecordModifior_AddLiaison : public TAnimCameraRecordModifior {
    XAL_CLASS(TAnimCameraRecordModifior_AddLiaison, TAnimCameraRecordModifior)
public:
    // NextCameraRecord's first key, reached in Duree seconds; nothing without one.
    void Modify(TAnimCameraRecord* record) override;
    float Duree = 0;
    TAnimCameraRecord* NextCameraRecord = nullptr;  // refers
};

class TAnimCameraRecordModifior_Flouification : public TAnimCameraRecordModifior {
    XAL_CLASS(TAnimCameraRecordModifior_Flouification, TAnimCameraRecordModifior)
public:
    // More samples than this refuses the blur (a tiny radius over a long path).
    static constexpr double MaxSamples = 100000;

    // Window half-width in samples for a radius: ceiling(5 × radius), at least 5, odd.
    static int WindowSamples(double radius);
    // Resamples every radius / n seconds, then averages each key over up to n keys on either
    // side (fewer near the ends, so the first and last keys stay). A radius that is not a
    // positive number, or one that would take more than MaxSamples samples, leaves the record
    // as it is and reports it; so does a record of fewer than two keys.
    void Modify(TAnimCameraRecord* record) override;

    float Radius = 0;
    bool OnlyPosition = false;
};
