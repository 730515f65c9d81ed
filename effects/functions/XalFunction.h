#pragma once
// Function objects written in data: unary and binary functions of singles that shape progress
// curves and values (compositions, binders that fix one argument of a binary function, and an
// input stream that maps another stream's values). They are immutable after load, apart from
// the stream references they take then, and shared by every effect that names them.

#include "foundation/object/SingleStream.h"
#include "foundation/object/SuperXalObject.h"

class TNewList;

class TXalUnaryFunction : public TSuperXalObject {
    XAL_CLASS(TXalUnaryFunction, TSuperXalObject)
public:
    // Callers round the result to single precision; every class here already does.
    virtual float Compute(float x) = 0;
};

class TXalBinaryFunction : public TSuperXalObject {
    XAL_CLASS(TXalBinaryFunction, TSuperXalObject)
public:
    virtual float Compute(float x, float y) = 0;
};

// The plain check of a load hook: an OK box "Il faut definir <property> dans <class>" when the
// object is nil; answers whether it is set.
bool XalCheckDefined(const TSuperXalObject* owner, const char* property, const void* value);

class TXalUnaryFunctionIdentity : public TXalUnaryFunction {
    XAL_CLASS(TXalUnaryFunctionIdentity, TXalUnaryFunction)
public:
    float Compute(float x) override { return x; }
};

// f1(f2(…fn(x))): the list's last function is applied first. Without a list in data, the list
// is (UnaryFunction1, UnaryFunction2), made at load.
class TXalUnaryFunctionCompose : public TXalUnaryFunction {
    XAL_CLASS(TXalUnaryFunctionCompose, TXalUnaryFunction)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    float Compute(float x) override;

    TNewList* UnaryFunctionList = nullptr;  // owned; its functions are referred to
    TXalUnaryFunction* UnaryFunction1 = nullptr;
    TXalUnaryFunction* UnaryFunction2 = nullptr;

private:
    bool FComputing = false;  // a composition that reaches itself again lets the value through
};

// A binary function with one argument fixed: to the stored value, or to the current value of a
// stream (a database number followed with no reload).
class TXalUnaryFunctionBinder : public TXalUnaryFunction {
    XAL_CLASS(TXalUnaryFunctionBinder, TXalUnaryFunction)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    // 0 here: the subclasses say which argument is bound.
    float Compute(float x) override { (void)x; return 0; }

    float GetBindedValue() const { return FStream ? FStream->GetSingleStreamValue() : FBindedValue; }
    void SetBindedValue(float v) { FBindedValue = v; }

    TXalBinaryFunction* BinaryFunction = nullptr;
    TSuperXalObject* BindedStreamObject = nullptr;

protected:
    // Without a binary function (a data error, reported at load) the input goes through.
    float Apply(float x, float y, float unbound) const;

private:
    float FBindedValue = 0;
    // The bound object's stream (a boxed number is one); the object stays its owner's.
    IIXalSingleStream* FStream = nullptr;
};

// BinaryFunction(x, bound value).
class TXalUnaryFunctionBinderFirst : public TXalUnaryFunctionBinder {
    XAL_CLASS(TXalUnaryFunctionBinderFirst, TXalUnaryFunctionBinder)
public:
    float Compute(float x) override { return Apply(x, GetBindedValue(), x); }
};

// BinaryFunction(bound value, x).
class TXalUnaryFunctionBinderSecond : public TXalUnaryFunctionBinder {
    XAL_CLASS(TXalUnaryFunctionBinderSecond, TXalUnaryFunctionBinder)
public:
    float Compute(float x) override { return Apply(GetBindedValue(), x, x); }
};

// A stream whose values are UnaryFunction of the source stream's current value.
class TXalFunctionInputStream : public TSuperXalObject, public IIXalSingleStream {
    XAL_CLASS(TXalFunctionInputStream, TSuperXalObject)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    // Without a function the source's value goes through; without a source the function reads 0.
    float GetSingleStreamValue() override;

    TXalUnaryFunction* UnaryFunction = nullptr;
    TSuperXalObject* SingleStreamObject = nullptr;

private:
    IIXalSingleStream* FSource = nullptr;  // the source object's; the object stays its owner's
    bool FReading = false;  // a stream fed by itself reads 0 instead of recursing
};
