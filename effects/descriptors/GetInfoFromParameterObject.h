#pragma once
// The unit or the mobile behind any parameter object an effect or an order is handed: a unit, a
// mobile, a one-unit reference, or an order (through the mobile its effect runs on).

class TSuperXalObject;
class TunitBalise;
class TMobile;

class TGetInfoFromParameterObject {
public:
    // Nil for nil; with `skipOrders` orders are not looked into.
    static TunitBalise* GetUnitBalise(TSuperXalObject* o, bool skipOrders);
    // The mobile that shows the unit (its position's model mobile); a mobile or an order's
    // effect support is answered itself.
    static TMobile* GetMobilePosition(TSuperXalObject* o, bool skipOrders);
};
