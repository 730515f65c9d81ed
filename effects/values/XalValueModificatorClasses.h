#pragma once
// Modificators with an operand (multiply, divide, add) and the translating modificator. The
// operand is another accessor's value for the same context object when one is set, else the
// numeric or text value prepared once the modificator is loaded.

#include "effects/values/XalValueAccesseur.h"

class TXalValueModificatorBinaryOperation : public TXalValueModificator {
    XAL_CLASS(TXalValueModificatorBinaryOperation, TXalValueModificator)
public:
    void XalLoaded() override { TXalValueModificator::XalLoaded(), PrepareOperand(); }
    // The text operand (StringValue, translated unless NoTraduction or numeric) and, without an
    // accessor, the integer operand and its text from NumericValue.
    void PrepareOperand();

    int32_t GetIntegerOperand() const { return FIntegerOperand; }
    const std::string& GetTextOperand() const { return FTextOperand; }
    // Only digits, blanks and "$%+-/:": a text that is never translated.
    static bool IsNumericText(const std::string& text);

    float NumericValue = 0;
    std::string StringValue;
    TXalValueAccesseur* XalValueAccesseur = nullptr;
    bool NoTraduction = false;

protected:
    TXalValueAccesseur* Operand() const { return XalValueAccesseur; }
    int32_t IntegerOperand(TSuperXalObject* param) { return Operand() ? Operand()->GetInteger(param) : FIntegerOperand; }
    float SingleOperand(TSuperXalObject* param) { return Operand() ? Operand()->GetSingle(param) : NumericValue; }
    std::string TextOperand(TSuperXalObject* param) { return Operand() ? Operand()->GetString(param) : FTextOperand; }

private:
    int32_t FIntegerOperand = 0;
    std::string FTextOperand;
};

class TXalValueModificatorMultiply : public TXalValueModificatorBinaryOperation {
    XAL_CLASS(TXalValueModificatorMultiply, TXalValueModificatorBinaryOperation)
public:
    int32_t ModifyInteger(int32_t value, TSuperXalObject* param) override;
    float ModifySingle(TSuperXalObject* param, float value) override { return value * SingleOperand(param); }
    long double ModifyExtended(long double value) override { return value * SingleOperand(nullptr); }
    // Value and the accessor's answer (not read when the value is false); unchanged without one.
    bool ModifyBoolean(bool value, TSuperXalObject* param) override;
    void ModifyVector(const TD3DVector& in, TSuperXalObject* control, TD3DVector& out) override;
};

class TXalValueModificatorDivide : public TXalValueModificatorBinaryOperation {
    XAL_CLASS(TXalValueModificatorDivide, TXalValueModificatorBinaryOperation)
public:
    // An operand of 0 (or one that is not a finite number) leaves the value as it is, with a
    // debug message: no infinity or NaN goes on into positions or scales.
    float ModifySingle(TSuperXalObject* param, float value) override;
    long double ModifyExtended(long double value) override;
    // The text read as an integer and divided, truncated; a text that is no integer, or an
    // operand of 0, leaves it as it is.
    void ModifyString(const std::string& text, TSuperXalObject* param, std::string& out) override;
    void ModifyVector(const TD3DVector& in, TSuperXalObject* control, TD3DVector& out) override;

private:
    // False (and the debug message naming the modificator) for an operand nothing can divide by.
    bool UsableDivisor(double divisor) const;
};

class TXalValueModificatorAdd : public TXalValueModificatorBinaryOperation {
    XAL_CLASS(TXalValueModificatorAdd, TXalValueModificatorBinaryOperation)
public:
    int32_t ModifyInteger(int32_t value, TSuperXalObject* param) override;
    float ModifySingle(TSuperXalObject* param, float value) override { return value + SingleOperand(param); }
    long double ModifyExtended(long double value) override { return value + SingleOperand(nullptr); }
    void ModifyString(const std::string& text, TSuperXalObject* param, std::string& out) override;
    // Value or the accessor's answer (not read when the value is true); unchanged without one.
    bool ModifyBoolean(bool value, TSuperXalObject* param) override;
    // Value plus the accessor's vector; unchanged without one.
    void ModifyVector(const TD3DVector& in, TSuperXalObject* control, TD3DVector& out) override;

    bool AddBefore = false;
};

class TXalValueModificator_Traduction : public TXalValueModificator {
    XAL_CLASS(TXalValueModificator_Traduction, TXalValueModificator)
public:
    void ModifyString(const std::string& text, TSuperXalObject* param, std::string& out) override;
    bool NoTraduction = false;
};

// The text's translation through the program's dictionary; the text itself without one.
std::string XalTranslate(const std::string& text);
