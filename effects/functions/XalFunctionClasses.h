#pragma once
// The concrete unary and binary functions that data picks from: arithmetic, powers, curves and
// a sampled table. Each result is rounded to single precision. Where a function is undefined
// (a division by zero, the root or logarithm of a negative number) the value is what the
// floating-point arithmetic gives: data is expected not to go there.

#include "effects/functions/XalFunction.h"

class TXalSingleTableComponent;

#define XAL_UNARY_FUNCTION(Cls)                       \
    class Cls : public TXalUnaryFunction {            \
        XAL_CLASS(Cls, TXalUnaryFunction)             \
    public:                                           \
        float Compute(float x) override;              \
    };

XAL_UNARY_FUNCTION(TXalUnaryFunctionNegate)
XAL_UNARY_FUNCTION(TXalUnaryFunctionSqr)
XAL_UNARY_FUNCTION(TXalUnaryFunctionSqrt)
// 0.99999 − x: the curves that use it must stay below 1 at 0.
XAL_UNARY_FUNCTION(TXalUnaryFunctionOneMinusX)
XAL_UNARY_FUNCTION(TXalUnaryFunctionOneOverX)
XAL_UNARY_FUNCTION(TXalUnaryFunctionExp)
XAL_UNARY_FUNCTION(TXalUnaryFunctionLog)
XAL_UNARY_FUNCTION(TXalUnaryFunctionCos)
XAL_UNARY_FUNCTION(TXalUnaryFunctionAtan)
XAL_UNARY_FUNCTION(TXalUnaryFunctionUnitClamp)
XAL_UNARY_FUNCTION(TXalUnaryFunctionUnitAssert)

// The component's table read at x, linear between samples; 0 without a table.
class TXalUnaryFunctionUnitUseTab : public TXalUnaryFunction {
    XAL_CLASS(TXalUnaryFunctionUnitUseTab, TXalUnaryFunction)
public:
    void XalLoaded() override;
    float Compute(float x) override;
    TXalSingleTableComponent* TableComponent = nullptr;
};

// An S-curve over [0, 1] from 0.001 to 0.999; SigmaPower flattens it around 0.5 when above 1.
class TXalUnaryFunctionUnitSigmoid : public TXalUnaryFunction {
    XAL_CLASS(TXalUnaryFunctionUnitSigmoid, TXalUnaryFunction)
public:
    void XalLoaded() override;
    float Compute(float x) override;
    float SigmaPower = 0;
};

class TXalUnaryFunctionWithOperand : public TXalUnaryFunction {
    XAL_CLASS(TXalUnaryFunctionWithOperand, TXalUnaryFunction)
public:
    float Operand = 0;
};

#define XAL_OPERAND_FUNCTION(Cls)                        \
    class Cls : public TXalUnaryFunctionWithOperand {    \
        XAL_CLASS(Cls, TXalUnaryFunctionWithOperand)     \
    public:                                              \
        float Compute(float x) override;                 \
    };

XAL_OPERAND_FUNCTION(TXalUnaryFunctionAdd)
XAL_OPERAND_FUNCTION(TXalUnaryFunctionSub)
XAL_OPERAND_FUNCTION(TXalUnaryFunctionMul)
XAL_OPERAND_FUNCTION(TXalUnaryFunctionDiv)
XAL_OPERAND_FUNCTION(TXalUnaryFunctionPow)

#define XAL_BINARY_FUNCTION(Cls)                      \
    class Cls : public TXalBinaryFunction {           \
        XAL_CLASS(Cls, TXalBinaryFunction)            \
    public:                                           \
        float Compute(float x, float y) override;     \
    };

XAL_BINARY_FUNCTION(TXalBinaryFunctionAdd)
XAL_BINARY_FUNCTION(TXalBinaryFunctionSub)
XAL_BINARY_FUNCTION(TXalBinaryFunctionMul)
XAL_BINARY_FUNCTION(TXalBinaryFunctionDiv)
XAL_BINARY_FUNCTION(TXalBinaryFunctionPow)

#undef XAL_UNARY_FUNCTION
#undef XAL_OPERAND_FUNCTION
#undef XAL_BINARY_FUNCTION

// The run-time library's power: exponent 0 gives 1, base 0 with a positive exponent 0, a whole
// exponent repeated multiplication (negative bases work), otherwise exp(exponent × ln base).
double XalPower(double base, double exponent);
