#pragma once
// A camp held without keeping it: it reads as nil once the camp has gone.

class TCamp;
class TKillableList_OneKillableXalObject;

class TWeakCamp {
public:
    TWeakCamp() = default;
    TWeakCamp(const TWeakCamp&) = delete;
    TWeakCamp& operator=(const TWeakCamp&) = delete;
    ~TWeakCamp() { Clear(); }

    void Set(TCamp* camp);
    // The camp while it exists.
    TCamp* Get() const;
    bool IsSet() const { return FCamp != nullptr; }
    void Clear();

private:
    TCamp* FCamp = nullptr;
    // On the camp's data companion, which dies with the camp; nil: the camp list is asked.
    TKillableList_OneKillableXalObject* FHandle = nullptr;
};
