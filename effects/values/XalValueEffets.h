#pragma once
// Effects that write QDL values: through a value writer, from an accessor's reading, or into a
// published property of a database object.

#include "effects/descriptors/EffetDescriptor.h"
#include "world/orders/ContainerOrder.h"

class TXALBModificator;
class TXALBBase;
class TXalValueAccesseur;

class TEffetXALBModificator : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetXALBModificator, TEffetDescriptorTerminal)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    TXALBModificator* Modificator = nullptr;
};

class TOrder_NewEffet_XALBModificator : public TContainerOrder {
    XAL_CLASS(TOrder_NewEffet_XALBModificator, TContainerOrder)
public:
    // Apply, then finish.
    void Start() override;
    void Resume() override { Start(); }
    TEffetXALBModificator* _Published_EffetDescriptor = nullptr;
};

class TEffetInitializeXalValueWithXalValueAccesseur : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffetInitializeXalValueWithXalValueAccesseur, TEffetDescriptor_EffetInstantane)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    // The accessor's value of the class of XalValueToInitialize, for the order, copied into it.
    void Execute(TContainerOrder* order) override;
    TXalValueAccesseur* Accesseur = nullptr;
    TXALBBase* XalValueToInitialize = nullptr;
};

class TEffetQDLDatabaseModificator : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetQDLDatabaseModificator, TEffetDescriptorTerminal)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    // ObjectToModify, else the database object named ObjectToModifyString.
    TSuperXalObject* Target() const;
    std::string ObjectToModifyString;
    TSuperXalObject* ObjectToModify = nullptr;
    std::string PropertyName;
    TXALBBase* NewValue = nullptr;
};

class TOrder_NewEffet_QDLDatabaseModificator : public TContainerOrder {
    XAL_CLASS(TOrder_NewEffet_QDLDatabaseModificator, TContainerOrder)
public:
    // NewValue into the target's property, then finish.
    void Start() override;
    void Resume() override { Start(); }
    TEffetQDLDatabaseModificator* _Published_EffetDescriptor = nullptr;
};

void AppendValueEffetClasses(std::vector<TXalClassRef>& list);
