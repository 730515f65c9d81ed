// What each keyword of a parsed export means: the lines kept by the parse become the model.
// A keyword out of its place is read and not stored; a line without the values its keyword
// needs is an error naming the file and line. A declared count only sizes a list, never beyond
// what the rest of the text could hold: a list holds the records its lines give.

#include <algorithm>
#include <memory>
#include <type_traits>

#include "qdl/parsing/QDLNesting.h"
#include "render/scene/ase/ASEParse.h"
#include "render/scene/ase/ASEStream.h"
#include "render/scene/ase/ASETokens.h"
#include "render/scene/ase/MemASE.h"

using namespace ase_tok;

namespace {

// Hands a dropped record to XalFree instead of delete. A keyword that fails halfway through a
// block throws, and this is what releases the partly built object and whatever it already holds.
struct TDel {
    void operator()(TSuperXalObject* o) const { XalFree(o); }
};
// Owns a record while it is being filled. Ownership moves on with release(), either into a list
// through ASEAddOwned or into a pointer field, and that comes after the record's values have been
// read.
template <class T> using TOwn = std::unique_ptr<T, TDel>;
template <class T> TOwn<T> Make() { return TOwn<T>(XalNew<T>()); }

// Records of one mesh list built side by side in blocks of the mesh: the first holds `hint`
// records, each further one twice the last, so a list longer than its hint still takes few
// blocks. Where the mesh gives no block (the sanitizer mode), each is its own object.
template <class T> class TPlacer {
public:
    // The hint may be 0 (no count declared, or a false one), so the first block has room for at
    // least 16. A hint of 0 gives blocks of 16, 32, 64 records; a hint of 100 gives 100, 200, 400.
    TPlacer(TMemASEMesh* mesh, size_t hint) : FMesh(mesh), FChunk(std::max<size_t>(hint, 16)) {}
    TOwn<T> Make() {
        // The global Make is named with :: because this member hides it. Once Grow has been
        // refused, FNext and FEnd stay equal and later calls come through here too.
        if (FNext == FEnd && !Grow()) return ::Make<T>();
        // Construction in place, one slot at a time: slots of a block that are never asked for
        // stay raw memory, so nothing may walk a block as if it were full of records.
        T* o = new (FNext++) T();
        // Set before AfterConstruction and before an owner takes the record, so that a later
        // XalFree finds the marks that tell a placed record from one with its own allocation.
        uint32_t flags = uint32_t(TMemASEObject::FLAG_PLACED) | uint32_t(TSuperXalObject::FLAG_FROM_PILE);
        // Faces and normals are placed too but left out of this list: a face carries its smoothing
        // list, and a normal its corner list and its face normal. The types named here are filled
        // with plain numbers. Give a listed type something to own and it has to leave the list.
        if constexpr (std::is_same_v<T, TMemASEMeshVertex> || std::is_same_v<T, TMemASEMeshTFace> ||
                      std::is_same_v<T, TMemASEMeshVertexNormal> || std::is_same_v<T, TMemASEFaceMapVert>)
            flags |= TMemASEObject::FLAG_PLAIN_RECORD;
        o->SetFlags(flags, true);
        o->AfterConstruction();
        return TOwn<T>(o);
    }

private:
    // Takes the next block from the mesh and makes it the current one. It is called when the
    // current block is used up, so no slots are lost by overwriting FNext and FEnd.
    bool Grow() {
        if (!FMesh) return false;
        void* block = FMesh->RecordBlock(FChunk * sizeof(T));
        if (!block) {
            // A refusal is remembered by dropping the mesh: the following records go straight to
            // single objects without asking again. Records already placed in earlier blocks stay
            // where they are.
            FMesh = nullptr;
            return false;
        }
        FNext = static_cast<T*>(block);
        FEnd = FNext + FChunk;
        FChunk *= 2;
        return true;
    }
    // Null once the mesh has refused a block. The placer never frees a block, so it can go out of
    // scope while its records live on in the mesh's lists.
    TMemASEMesh* FMesh;
    size_t FChunk;
    // The unused slots of the current block are [FNext, FEnd). Both start null, so the first Make
    // has to call Grow.
    T* FNext = nullptr;
    T* FEnd = nullptr;
};

// Where the builder's lines come from. Each source gives a block's lines in order, a line's
// properties, a property's values and texts, and how many records to make room for.

// Lines laid on a tape (the grammar's, or the scanner's): random access, values read once per
// property looked at.
class TTapeSource {
public:
    using TProp = TASETapeProp;
    using TValue = TASETapeValue;
    // A line is just the tape and an index into it, cheap to copy and valid as long as the tape is
    // neither changed nor destroyed.
    struct TLine {
        const TASETape* T;
        uint32_t Index;
        const TASETapeLine& L() const { return T->Lines[Index]; }
        bool Block() const { return L().Block; }
        bool Empty() const { return L().PropCount == 0; }
        TProp Front() const { return T->Props[L().FirstProp]; }
    };
    explicit TTapeSource(const TASETape& tape) : T(tape) {}

    template <class F> void EachTop(F f) {
        // End is the index just past a line and everything inside its block. A top line at 3 whose
        // block runs to 8 has End 9, so the walk goes from 3 to 9 without visiting the inner
        // lines.
        for (uint32_t i = 0; i < T.Lines.size(); i = T.Lines[i].End) f(TLine{&T, i});
    }
    template <class F> void EachLine(const TLine& block, F f) {
        const uint32_t end = block.L().End;
        // Starts at the first line inside the block and hops from End to End, so `f` gets the
        // direct children and not their children; a builder that wants those calls EachLine again
        // on the child.
        for (uint32_t c = block.Index + 1; c < end; c = T.Lines[c].End) f(TLine{&T, c});
    }
    template <class F> void EachProp(const TLine& line, F f) {
        const TASETapeLine& l = line.L();
        for (uint32_t k = l.FirstProp; k < l.FirstProp + l.PropCount; ++k) f(T.Props[k]);
    }
    // The values of a property, read once while it is the one looked at: what they point to
    // lasts until another property's are asked for.
    const TValue* ValuesOf(const TProp& p, uint32_t& count) {
        if (&p != FDecoded) {
            FValues = ASEValuesOf(T, p, FScratch, FCount);
            FDecoded = &p;
        }
        count = FCount;
        return FValues;
    }
    std::string_view TextOf(const TValue& v) const { return T.TextOf(v); }
    // No line is read the fast way here: every line goes to `f`.
    template <class FFast, class F> void EachLineFast(const TLine& block, FFast, F f) { EachLine(block, f); }
    // Present so that the builder's fast lambdas compile for this source as well. EachLineFast
    // above drops them uncalled, and false would mean "read the line the ordinary way" in any
    // case.
    bool NextNumbers(int32_t, int32_t, TASEStream::TNumbersLine&) { return false; }
    bool NextFace(int32_t, int32_t, int32_t, TASEStream::TFaceLine&) { return false; }
    // Room for a list's records: the lines of `block` that start with `token` (the file's
    // declared count is not needed here).
    size_t Hint(const TLine& block, int32_t token, int64_t) {
        size_t n = 0;
        // Looks at the first property of a line only. A record that follows another property on
        // its line goes uncounted, which makes the list grow later but loses nothing.
        EachLine(block, [&](const TLine& l) { n += !l.Empty() && l.Front().Token == token; });
        return n;
    }

private:
    // Held by reference: the tape has to outlive the source and the builder that uses it.
    const TASETape& T;
    std::vector<TValue> FScratch;
    const TProp* FDecoded = nullptr;
    const TValue* FValues = nullptr;
    uint32_t FCount = 0;
};

// Lines read from the text as the builder asks for them. The lines being looked at, from the
// top level down to the innermost block, keep their properties and values on two stacks; a
// block its line's builder does not enter is read through (checked, values not kept), and one
// entered a second time (two properties of one line that each take its block) is read again.
class TStreamSource {
public:
    using TProp = TASETapeProp;
    using TValue = TASETapeValue;
    // Properties are named by their index in the stack and not by address, because reading further
    // lines can make the vector reallocate. The indexes hold until the line's own turn in Lines is
    // over.
    struct TLine {
        const TStreamSource* S;
        uint32_t FirstProp, PropCount;
        bool IsBlock;
        int32_t Depth;      // blocks open around it
        uint32_t ChildPos;  // where its block's lines start
        int32_t ChildLine;
        bool Block() const { return IsBlock; }
        bool Empty() const { return PropCount == 0; }
        // By value for the same reason: a reference would dangle if a nested block made the stack
        // move.
        TProp Front() const { return S->R.Props[FirstProp]; }
    };
    explicit TStreamSource(const std::string& text) : R(text) {}

    template <class F> void EachTop(F f) {
        Lines(0, [] { return false; }, f);
    }
    template <class F> void EachLine(const TLine& block, F f) {
        EachLineFast(block, [] { return false; }, f);
    }
    // Each line of a block, `fast` first asked to read it (true when it did), `f` given it
    // otherwise.
    template <class FFast, class F> void EachLineFast(const TLine& block, FFast fast, F f) {
        // Right after its line is read, the text position equals ChildPos; once the block has been
        // entered it lies behind the closing brace. With a block from 500 to 900, the first entry
        // finds 500 and reads on, a second finds 900, goes back to 500 and is returned to 900
        // afterwards.
        const bool again = R.Position() != block.ChildPos;
        const uint32_t pos = R.Position();
        const int32_t line = R.LineNumber();
        if (again) R.Seek(block.ChildPos, block.ChildLine);
        Lines(block.Depth + 1, fast, f);
        // Without this the second reading would decide where the outer block goes on. After a
        // first entry the position is left alone, since it already stands behind the block.
        if (again) R.Seek(pos, line);
    }
    bool NextNumbers(int32_t a, int32_t b, TASEStream::TNumbersLine& out) { return R.NextNumbers(a, b, out); }
    bool NextFace(int32_t face, int32_t smoothing, int32_t material, TASEStream::TFaceLine& out) {
        return R.NextFace(face, smoothing, material, out);
    }
    // Each property by value: a block read while `f` runs may move the stack.
    template <class F> void EachProp(const TLine& line, F f) {
        // The line's properties are still in place after `f` has read a whole nested block,
        // because Lines cuts the stack back to the height it found and never below it.
        for (uint32_t k = 0; k < line.PropCount; ++k) {
            const TProp p = R.Props[line.FirstProp + k];
            f(p);
        }
    }
    // Valid until another line is read.
    const TValue* ValuesOf(const TProp& p, uint32_t& count) const {
        count = p.ValueCount;
        return R.Values.data() + p.FirstValue;
    }
    std::string_view TextOf(const TValue& v) const { return R.TextOf(v); }
    // Room for a list's records: the file's declared count, no more than the rest of the text
    // could hold (a record's line takes more than 16 bytes), so a false count costs no memory
    // the text does not justify; a list longer than its count grows.
    size_t Hint(const TLine&, int32_t, int64_t declared) {
        // A declared 1000000 with 8000 bytes of text left gives room for 500. Zero and negative
        // counts give 0, and the list then grows from the placer's smallest block.
        return declared <= 0 ? 0 : std::min<size_t>(size_t(declared), R.Remaining() / 16);
    }

private:
    // The lines of a block whose lines lie `depth` blocks deep, up to its "}" (or, at depth 0,
    // to the end of the text).
    template <class FFast, class F> void Lines(int32_t depth, FFast fast, F f) {
        // The heights on entry. What lies below belongs to the lines of the enclosing blocks,
        // still being looked at, so the stacks are cut back to these heights and never emptied.
        const size_t props = R.Props.size(), values = R.Values.size();
        for (;;) {
            // When `fast` returns true it has consumed a line, and the loop goes round. When it
            // returns false the same line is read below, so it must leave the text position where
            // it was.
            if (fast()) continue;
            // The previous line's properties and values are dropped just before the next read, not
            // straight after `f`. The memory in use follows the depth of nesting and not the
            // length of the list.
            if (R.Props.size() != props) R.Props.resize(props);
            if (R.Values.size() != values) R.Values.resize(values);
            TASEStream::TLineRead read;
            const TASEStream::TStep step = R.Next(read, true);
            if (step == TASEStream::TStep::End && depth == 0) break;
            if (step == TASEStream::TStep::Close && depth > 0) break;
            // What gets here besides a line is the end of the text inside an open block, a closing
            // brace with no block open, or text that cannot be read. The whole reading is given up
            // with EASERefused.
            if (step != TASEStream::TStep::Line) throw EASERefused{};
            // Tested before `f` can descend, so the recursion of the builders, submaterials inside
            // submaterials included, has a bound whatever the text says.
            if (read.Block && depth + 1 > kQDLMaxNesting) throw EASERefused{};
            // The position and line number are taken after the line is read and before `f` runs:
            // they mark the start of its block, and the test below and EachLineFast compare
            // against them.
            const TLine l{this, read.FirstProp, read.PropCount, read.Block, depth, R.Position(), R.LineNumber()};
            f(l);
            // An unmoved position means `f` did not enter the block. Entering it would have moved
            // past at least the closing brace, even for an empty block, so an entered block is
            // never skipped a second time.
            if (l.IsBlock && R.Position() == l.ChildPos) Skip(depth + 1);
        }
        // The heights are restored on the way out, so the enclosing line finds its own properties
        // on top again.
        R.Props.resize(props);
        R.Values.resize(values);
    }
    // Reads through a block whose lines lie `depth` blocks deep.
    void Skip(int32_t depth) {
        const size_t props = R.Props.size();
        // `open` counts the braces still to be closed, starting with the block's own. Nested
        // blocks are handled by the count, without recursion.
        for (int32_t open = 1; open > 0;) {
            TASEStream::TLineRead read;
            const TASEStream::TStep step = R.Next(read, false);
            // Skipped lines are read with their values not kept, so it is the properties that need
            // dropping, line by line; a long skipped list takes no more room than its longest
            // line.
            R.Props.resize(props);
            if (step == TASEStream::TStep::Close) {
                --open;
            } else if (step != TASEStream::TStep::Line) {
                throw EASERefused{};
            } else if (read.Block) {
                // The same limit as in Lines. A line at depth 3 that nobody enters gives Skip(4);
                // a block found directly inside tests 4 + 1, just as Lines(4) would. Whether a
                // block is built or skipped does not change which texts are refused.
                if (depth + open > kQDLMaxNesting) throw EASERefused{};
                ++open;
            }
        }
    }

    // Holds the reading position, the line number and both stacks, so all lines handed out by this
    // source share one state and have to be looked at in nesting order.
    TASEStream R;
};

// Turns lines into model objects, whichever source they come from. Model starts at the top level
// and calls one method per kind of block. Each such method fills a TOwn, descends into inner
// blocks through the source, and returns the raw pointer, which the caller must attach or own at
// once. Numbers are gathered by TNumbers and tested by Check and IntAt, and an ill-formed value
// leaves through Fail.
template <class TSource> class TBuilder {
public:
    TBuilder(TSource& source, const std::string& file) : Src(source), FFile(file) {}

    using TProp = typename TSource::TProp;
    using TValue = typename TSource::TValue;
    using TLine = typename TSource::TLine;

    [[noreturn]] void Fail(const TProp& p, const std::string& what) const {
        // Throws, with the line taken from the property and not from the source's position, which
        // may already be further on. Callers rely on it not returning: IntAt has no other guard
        // before reading the value.
        throw EASEParseError(FFile, p.Line, "*" + ASELexClass::NameOfToken(p.Token) + ": " + what);
    }

    // The numbers of a property, in order, whatever separates them. A line of numbers only (a
    // vertex, a normal, a texture face) is read where it lies on the tape; a line with
    // punctuation among them gathers them, in place, and only a long list (smoothing groups)
    // takes the heap.
    class TNumbers {
    public:
        TNumbers(const TValue* first, uint32_t count) {
            const TValue* last = first + count;
            const TValue* v = first;
            while (v != last && IsNumber(*v)) ++v;
            // Nothing but numbers (or nothing at all): the values are used where they lie and no
            // pointers are gathered. They stay valid only as long as the source keeps that
            // property's values.
            if (v == last) {
                FDirect = first;
                FCount = count;
                return;
            }
            // Starts over from the first value and keeps a pointer to each number, so "1, 2, 3"
            // gives three numbers and the commas vanish.
            for (v = first; v != last; ++v)
                if (IsNumber(*v)) {
                    if (FCount < kInline) FInline[FCount] = v;
                    else {
                        // The 17th number moves the first 16 to the heap, and from then on FMore
                        // holds the full list. With 20 numbers FMore ends with 20 entries and
                        // FInline is no longer looked at.
                        if (FMore.empty()) FMore.assign(FInline, FInline + kInline);
                        FMore.push_back(v);
                    }
                    ++FCount;
                }
        }
        size_t size() const { return FCount; }
        // No range test: an index must be below size(), which is why Check comes before each use
        // of a fixed position. The choice between FInline and FMore follows FCount, matching how
        // the constructor filled them.
        const TValue* operator[](size_t i) const { return FDirect ? FDirect + i : FCount > kInline ? FMore[i] : FInline[i]; }
        template <class F> void ForEach(F f) const {
            for (size_t i = 0; i < FCount; ++i) f((*this)[i]);
        }

    private:
        // Labels, names, quoted texts and punctuation are no numbers and are passed over without
        // an error, so a position counts numbers and not values.
        static bool IsNumber(const TValue& v) { return v.Kind == TASEValue::TKind::Integer || v.Kind == TASEValue::TKind::Float; }
        static constexpr size_t kInline = 16;
        const TValue* FDirect = nullptr;
        const TValue* FInline[kInline];
        std::vector<const TValue*> FMore;
        size_t FCount = 0;
    };
    const TValue* ValuesOf(const TProp& p, uint32_t& count) const { return Src.ValuesOf(p, count); }
    TNumbers Numbers(const TProp& p) const {
        uint32_t count = 0;
        const TValue* first = ValuesOf(p, count);
        return TNumbers(first, count);
    }
    // What a property's numbers must hold; the ...In forms take numbers already gathered.
    void Check(const TProp& p, const TNumbers& v, size_t n) const {
        // A minimum, not an exact count: surplus numbers are left unread. The message gives both
        // figures, what was needed and what was found.
        if (v.size() < n) Fail(p, "expected " + std::to_string(n) + " numbers, found " + std::to_string(v.size()));
    }
    TNumbers Need(const TProp& p, size_t n) const {
        TNumbers v = Numbers(p);
        Check(p, v, n);
        return v;
    }
    // Accepts an integer as well as a float, since both count as numbers: a scale may be written 1
    // or 1.0.
    float F(const TProp& p) const { return Need(p, 1)[0]->Float(); }
    int32_t IIn(const TProp& p, const TNumbers& v) const {
        Check(p, v, 1);
        return IntAt(p, v, 0);
    }
    int32_t I(const TProp& p) const { return IIn(p, Numbers(p)); }
    int32_t IntAt(const TProp& p, const TNumbers& v, size_t i) const {
        // The strict side: a number with a fraction part written where an index or flag belongs is
        // an error, not rounded. The caller must have checked that position `i` exists.
        if (v[i]->Kind != TASEValue::TKind::Integer) Fail(p, "expected an integer");
        return v[i]->Int();
    }
    TD3DVector VecIn(const TProp& p, const TNumbers& v, size_t from) const {
        // `from` skips leading numbers, usually the record's index. For a line with 7 1.5 2.0 3.0
        // and `from` 1, four numbers are needed and the vector is (1.5, 2.0, 3.0).
        Check(p, v, from + 3);
        return {v[from]->Float(), v[from + 1]->Float(), v[from + 2]->Float()};
    }
    TD3DVector Vec(const TProp& p, size_t from = 0) const { return VecIn(p, Numbers(p), from); }
    TASETripleInteger TripleIn(const TProp& p, const TNumbers& v, size_t from) const {
        // Like VecIn but with whole numbers: for 12 4 5 6 and `from` 1 the triple is 4, 5, 6.
        Check(p, v, from + 3);
        return {{IntAt(p, v, from), IntAt(p, v, from + 1), IntAt(p, v, from + 2)}};
    }
    TASETripleInteger Triple(const TProp& p, size_t from = 0) const { return TripleIn(p, Numbers(p), from); }
    // A line the source read the fast way (TASEStream::NextNumbers), as a property and its numbers.
    static TProp PropOf(const TASEStream::TNumbersLine& l) { return TProp{l.Token, l.Line, 0, l.Count}; }
    // The text of a quoted or bare value.
    std::string Text(const TProp& p) const {
        uint32_t count = 0;
        const TValue* first = ValuesOf(p, count);
        const TValue* last = first + count;
        // A quoted or bare word wins over a number wherever it stands, so 7 "Box" gives Box. If
        // there is no word, the first integer is written out, so a node named just 12 keeps its
        // name; a lone float gives the empty string.
        for (const TValue* v = first; v != last; ++v)
            if (v->Kind == TASEValue::TKind::String || v->Kind == TASEValue::TKind::Name) return std::string(Src.TextOf(*v));
        for (const TValue* v = first; v != last; ++v)
            if (v->Kind == TASEValue::TKind::Integer) return std::to_string(v->Int());
        return {};
    }

    // Each line directly inside a block.
    template <class F> void EachLine(const TLine& block, F f) const { Src.EachLine(block, f); }
    // Each property of every line of a block, with its line (whose children a block line has).
    template <class F> void Each(const TLine& block, F f) const {
        // On a line with several properties `f` runs once for each, with the same line. If two of
        // them take the block, it is walked twice, which both sources allow.
        Src.EachLine(block, [&](const TLine& e) { Src.EachProp(e, [&](const TProp& p) { f(p, e); }); });
    }

    // Fills one transform from its block. A keyword given twice keeps its last value, and one that
    // is absent leaves what the constructor put there.
    TMemASENodeTM* NodeTM(const TLine& block) {
        auto n = Make<TMemASENodeTM>();
        Each(block, [&](const TProp& p, const TLine&) {
            switch (p.Token) {
                case NODE_NAME: n->NODE_NAME = Text(p); break;
                case INHERIT_POS: n->INHERIT_POS = Triple(p); break;
                case INHERIT_ROT: n->INHERIT_ROT = Triple(p); break;
                case INHERIT_SCL: n->INHERIT_SCL = Triple(p); break;
                case TM_ROW0: n->TM_ROW0 = Vec(p); break;
                case TM_ROW1: n->TM_ROW1 = Vec(p); break;
                case TM_ROW2: n->TM_ROW2 = Vec(p); break;
                case TM_ROW3: n->TM_ROW3 = Vec(p); break;
                case TM_POS: n->TM_POS = Vec(p); break;
                case TM_ROTAXIS: n->TM_ROTAXIS = Vec(p); break;
                case TM_ROTANGLE: n->TM_ROTANGLE = F(p); break;
                case TM_SCALE: n->TM_SCALE = Vec(p); break;
                case TM_SCALEAXIS: n->TM_SCALEAXIS = Vec(p); break;
                case TM_SCALEAXISANG: n->TM_SCALEAXISANG = F(p); break;
                default: break;
            }
        });
        return n.release();
    }

    // Sorts the samples of an animation into a list per track kind. The track keyword comes from
    // the outer line and the sample keyword from the inner one, and both must match: a rotation
    // sample inside a position track is passed over.
    TMemASETMAnimation* Animation(const TLine& block) {
        auto a = Make<TMemASETMAnimation>();
        Each(block, [&](const TProp& p, const TLine& e) {
            if (p.Token == NODE_NAME) a->NodeName = Text(p);
            // Tracks are blocks; a line without one, such as the node name, has nothing further to
            // give.
            if (!e.Block()) return;
            Each(e, [&](const TProp& s, const TLine&) {
                if (p.Token == CONTROL_POS_TRACK && s.Token == CONTROL_POS_SAMPLE) {
                    auto o = Make<TMemASEControlPosSample>();
                    o->index = I(s);
                    o->Vector = Vec(s, 1);
                    ASEAddOwned(a->ControlPosSampleList, o.release());
                } else if (p.Token == CONTROL_ROT_TRACK && s.Token == CONTROL_ROT_SAMPLE) {
                    auto o = Make<TMemASEControlRotSample>();
                    o->index = I(s);
                    o->Vector = Vec(s, 1);
                    // Five numbers are needed: the index, the vector at 1 to 3 and `s` at 4.
                    o->s = Need(s, 5)[4]->Float();
                    ASEAddOwned(a->ControlRotSampleList, o.release());
                } else if (p.Token == CONTROL_SCALE_TRACK && s.Token == CONTROL_SCALE_SAMPLE) {
                    auto o = Make<TMemASEControlScaleSample>();
                    o->index = I(s);
                    o->Vector1 = Vec(s, 1);
                    o->Vector2 = Vec(s, 4);
                    // Eight numbers are needed: the index, one vector at 1 to 3, another at 4 to 6
                    // and `s` at 7.
                    o->s = Need(s, 8)[7]->Float();
                    ASEAddOwned(a->ControlScaleSampleList, o.release());
                } else if (p.Token == CONTROL_POS_BEZIER && s.Token == CONTROL_BEZIER_POS_KEY) {
                    auto o = Make<TMemASEControlBezierPosKey>();
                    const auto v = Need(s, 11);
                    o->index = I(s);
                    o->Vector1 = Vec(s, 1);
                    o->Vector2 = Vec(s, 4);
                    o->Vector3 = Vec(s, 7);
                    o->i = IntAt(s, v, 10);
                    ASEAddOwned(a->ControlBezierPosKeyList, o.release());
                }
            });
        });
        return a.release();
    }

    // Built like Animation, with the track keyword outside and the key keyword inside, for keys
    // that carry single values and not vectors.
    TMemASENodeVisibilityTrack* Visibility(const TLine& block) {
        auto t = Make<TMemASENodeVisibilityTrack>();
        Each(block, [&](const TProp& p, const TLine& e) {
            if (!e.Block()) return;
            Each(e, [&](const TProp& s, const TLine&) {
                if (p.Token == CONTROL_FLOAT_BEZIER && s.Token == CONTROL_BEZIER_FLOAT_KEY) {
                    auto o = Make<TMemASEControlFloatBezierKey>();
                    // Only the index and the first value are required; the rest is taken as far as
                    // it is there. Four numbers fill index, x, y and z. With five or more, the
                    // last one is also read as `i` and has to be an integer.
                    const auto v = Need(s, 2);
                    o->index = I(s);
                    o->Vector1.x = v[1]->Float();
                    if (v.size() > 2) o->Vector1.y = v[2]->Float();
                    if (v.size() > 3) o->Vector1.z = v[3]->Float();
                    if (v.size() > 4) o->i = IntAt(s, v, v.size() - 1);
                    ASEAddOwned(t->ControlFloatBezierList, o.release());
                } else if (p.Token == CONTROL_FLOAT_SAMPLE && s.Token == CONTROL_FLOAT_KEY) {
                    auto o = Make<TMemASEControlFloatKey>();
                    o->index = I(s);
                    o->s = Need(s, 2)[1]->Float();
                    ASEAddOwned(t->ControlFloatSampleList, o.release());
                }
            });
        });
        return t.release();
    }

    // Builds one face from one line, for lines that the fast reader did not take. The smoothing
    // groups and the material number are further properties of the same line, so the face joins
    // the list only after all of them are read.
    void Face(TMemASEMesh* mesh, const TLine& line, TPlacer<TMemASEMeshFace>& faces) {
        auto f = faces.Make();
        Src.EachProp(line, [&](const TProp& p) {
            if (p.Token == MESH_FACE) {
                // Both arrays follow the label numbers less one: label 1 is corner a, 3 is c, 4 is
                // edge ab and 6 is ca.
                bool seen[6] = {};
                int32_t* slots[6] = {&f->a, &f->b, &f->c, &f->ab, &f->bc, &f->ca};
                uint32_t count = 0;
                const TValue* values = ValuesOf(p, count);
                // A labelled number is three values in a row: label, colon, integer. The bound
                // keeps i + 2 inside the line, so a label cut off at the end is not looked at and,
                // if it was a corner, is caught by the test for A, B and C.
                for (size_t i = 0; i + 2 < count; ++i) {
                    const TValue& l = values[i];
                    if (l.Kind != TASEValue::TKind::Label) continue;
                    const TValue& n = values[i + 2];
                    if (Src.TextOf(values[i + 1]) != ":" || n.Kind != TASEValue::TKind::Integer)
                        Fail(p, "bad " + std::string(Src.TextOf(l)) + ":");
                    // Other labels must still have the right form but are not stored. A label
                    // given twice keeps its last number.
                    if (l.Label >= 1 && l.Label <= 6) {
                        *slots[l.Label - 1] = n.Int();
                        seen[l.Label - 1] = true;
                    }
                }
                // The corners are required; edges that are not given keep the values from the
                // constructor.
                if (!seen[0] || !seen[1] || !seen[2]) Fail(p, "a face needs its corners A, B and C");
            } else if (p.Token == MESH_SMOOTHING) {
                Numbers(p).ForEach([&](const TValue* v) {
                    // A face may belong to several groups, or to none when the keyword stands
                    // alone. Commas between the groups have been dropped by TNumbers.
                    if (v->Kind != TASEValue::TKind::Integer) Fail(p, "expected integers");
                    f->MESH_SMOOTHINGIntegerList->Add(v->Int());
                });
            } else if (p.Token == MESH_MTLID) {
                f->MESH_MTLID = I(p);
            }
        });
        ASEAddOwned(mesh->FaceList, f.release());
    }

    // Room for `token`'s records of a list block (see the sources' Hint), in the list too.
    size_t Reserve(TNewList* list, const TLine& block, int32_t token, int64_t declared) const {
        const size_t n = Src.Hint(block, token, declared);
        // Added to the present count, so a second block of the same kind extends the list. The
        // bound of 2^30 keeps the hint within what an int holds before it is added.
        list->SetCapacity(list->GetCount() + int(std::min<size_t>(n, size_t(1) << 30)));
        return n;
    }
    // A count a line declares, or 0: it only sizes the lists, so a line without one is no fault.
    int64_t Declared(const TProp& p) const {
        uint32_t count = 0;
        const TValue* v = ValuesOf(p, count);
        // Does not go through I, which would fail on a missing or fractional count. A negative
        // count is passed on as it is, and a source that uses the count treats it as 0.
        return count && v[0].Kind == TASEValue::TKind::Integer ? v[0].Int() : 0;
    }

    // Builds a mesh from its block, by the first keyword of each line. The bulky lists (vertices,
    // faces, texture faces, normals) go through a placer and, where the source offers it, a fast
    // reader; the smaller ones are made object by object. Both ways end in the same lists.
    TMemASEMesh* Mesh(const TLine& block) {
        auto m = Make<TMemASEMesh>();
        // The counts the file declares before its lists, which only size them.
        int64_t vertices = 0, faces = 0, tvertices = 0, tfaces = 0;
        // The lines are taken in file order, so a count helps only if it stands before its list.
        // After it, the count comes too late and the list starts with a hint of 0 where the source
        // relies on the count.
        EachLine(block, [&](const TLine& e) {
            if (e.Empty()) return;
            const TProp& p = e.Front();
            switch (p.Token) {
                case TIMEVALUE: m->TIMEVALUE = I(p); break;
                case MESH_NUMVERTEX: vertices = Declared(p); break;
                case MESH_NUMFACES: faces = Declared(p); break;
                case MESH_NUMTVERTEX: tvertices = Declared(p); break;
                case MESH_NUMTVFACES: tfaces = Declared(p); break;
                case MESH_VERTEX_LIST:
                case MESH_TVERTLIST:
                {
                    // Positions and texture coordinates have the same record type and layout, an
                    // index and three numbers, so one piece of code fills either list.
                    TNewList* list = p.Token == MESH_VERTEX_LIST ? m->VertexList : m->TVertexList;
                    const bool positions = p.Token == MESH_VERTEX_LIST;
                    TPlacer<TMemASEMeshVertex> placer(m.get(), Reserve(list, e, positions ? MESH_VERTEX : MESH_TVERT, positions ? vertices : tvertices));
                    auto vertex = [&](const TProp& s, const TNumbers& n) {
                        auto v = placer.Make();
                        // The index in front must be there but is not stored: a vertex's place in
                        // the list is the order of its line, not the number written on it.
                        v->vector = VecIn(s, n, 1);
                        ASEAddOwned(list, v.release());
                    };
                    Src.EachLineFast(
                        e,
                        [&] {
                            // Both keywords are accepted in either list, here and in the slow form
                            // below, so the two ways store the same lines. A line the fast reader
                            // declines comes to the second lambda.
                            if (!Src.NextNumbers(MESH_VERTEX, MESH_TVERT, FFast)) return false;
                            vertex(PropOf(FFast), TNumbers(FFast.Values, FFast.Count));
                            return true;
                        },
                        [&](const TLine& l) {
                            Src.EachProp(l, [&](const TProp& s) {
                                if (s.Token == MESH_VERTEX || s.Token == MESH_TVERT) vertex(s, Numbers(s));
                            });
                        });
                    break;
                }
                case MESH_FACE_LIST: {
                    TPlacer<TMemASEMeshFace> placer(m.get(), Reserve(m->FaceList, e, MESH_FACE, faces));
                    // Lives outside the lambda to be reused from line to line; its fields are
                    // looked at only after NextFace has returned true.
                    TASEStream::TFaceLine fast;
                    Src.EachLineFast(
                        e,
                        [&] {
                            if (!Src.NextFace(MESH_FACE, MESH_SMOOTHING, MESH_MTLID, fast)) return false;
                            auto f = placer.Make();
                            int32_t* slots[6] = {&f->a, &f->b, &f->c, &f->ab, &f->bc, &f->ca};
                            // Corners and edges in the same order as in Face. An unseen one is
                            // left as the constructor set it, so that both ways give the same
                            // record.
                            for (int k = 0; k < 6; ++k)
                                if (fast.Seen[k]) *slots[k] = fast.Corners[k];
                            for (uint32_t k = 0; k < fast.SmoothingCount; ++k) f->MESH_SMOOTHINGIntegerList->Add(fast.Smoothing[k]);
                            if (fast.HasMaterial) f->MESH_MTLID = fast.Material;
                            ASEAddOwned(m->FaceList, f.release());
                            return true;
                        },
                        [&](const TLine& l) {
                            if (!l.Empty() && l.Front().Token == MESH_FACE) Face(m.get(), l, placer);
                        });
                    break;
                }
                case MESH_TFACELIST: {
                    TPlacer<TMemASEMeshTFace> placer(m.get(), Reserve(m->TFaceList, e, MESH_TFACE, tfaces));
                    auto tface = [&](const TProp& s, const TNumbers& n) {
                        auto f = placer.Make();
                        // The texture face's own number at 0 is skipped, and the three indexes
                        // follow it. As with vertices, the place in the list comes from the order
                        // of the lines.
                        f->TripleInteger = TripleIn(s, n, 1);
                        ASEAddOwned(m->TFaceList, f.release());
                    };
                    Src.EachLineFast(
                        e,
                        [&] {
                            // The same keyword is passed twice because the fast reader takes a
                            // pair and this list has just one kind of record.
                            if (!Src.NextNumbers(MESH_TFACE, MESH_TFACE, FFast)) return false;
                            tface(PropOf(FFast), TNumbers(FFast.Values, FFast.Count));
                            return true;
                        },
                        [&](const TLine& l) {
                            Src.EachProp(l, [&](const TProp& s) {
                                if (s.Token == MESH_TFACE) tface(s, Numbers(s));
                            });
                        });
                    break;
                }
                case MESH_CVERTLIST:
                    Each(e, [&](const TProp& s, const TLine&) {
                        if (s.Token != MESH_VERTCOL) return;
                        auto c = Make<TMemASEMeshVertCol>();
                        c->V = Vec(s, 1);
                        ASEAddOwned(m->CVertexList, c.release());
                    });
                    break;
                case MESH_CFACELIST:
                    Each(e, [&](const TProp& s, const TLine&) {
                        if (s.Token != MESH_CFACE) return;
                        const auto v = Need(s, 4);
                        auto c = Make<TMemASEMeshCFace>();
                        // Unlike a texture face, the first number is kept, in `a`; the other three
                        // go to `b`, `c` and `d`.
                        c->a = IntAt(s, v, 0);
                        c->b = IntAt(s, v, 1);
                        c->c = IntAt(s, v, 2);
                        c->d = IntAt(s, v, 3);
                        ASEAddOwned(m->CFaceList, c.release());
                    });
                    break;
                case MESH_FACEMAPLIST:
                    Each(e, [&](const TProp& s, const TLine& l) {
                        if (s.Token != MESH_FACEMAP || !l.Block()) return;
                        // The vertices of all face maps end up one after another in a single list;
                        // which map block a vertex came from is not recorded.
                        Each(l, [&](const TProp& v, const TLine&) {
                            if (v.Token != MESH_FACEMAPVERT) return;
                            auto f = Make<TMemASEFaceMapVert>();
                            f->TripleInteger = Triple(v);
                            ASEAddOwned(m->FaceMapList, f.release());
                        });
                    });
                    break;
                case MESH_NORMALS: {
                    // The face normal that following vertex normals belong to. It points at a
                    // record owned by NormalsList and starts null for each block, so normals
                    // cannot attach to a face of an earlier block.
                    TMemASEMeshNormal* current = nullptr;
                    // A face normal and its three corners per face, as exports write them.
                    const size_t n = Reserve(m->NormalsList, e, MESH_FACENORMAL, faces);
                    TPlacer<TMemASEMeshNormal> normals(m.get(), n);
                    // Face normals and vertex normals share one record type, so this placer needs
                    // room for both: for 100 faces, 300 corners and 100 face normals, 400 records
                    // in the first block, if the text left could hold that many.
                    TPlacer<TMemASEMeshVertexNormal> vectors(m.get(), Src.Hint(e, MESH_VERTEXNORMAL, faces * 3) + n);
                    auto normal = [&](const TProp& s, const TNumbers& v) {
                        if (s.Token == MESH_FACENORMAL) {
                            auto n = normals.Make();
                            // A face's three corners, as exports write them.
                            n->NormalList->SetCapacity(3);
                            auto fn = vectors.Make();
                            // For a face normal this field takes the first number on the line,
                            // just as it does for a vertex normal.
                            fn->VertexIndex = IIn(s, v);
                            fn->vector = VecIn(s, v, 1);
                            n->FaceNormal = fn.release();
                            // Set before release() empties `n`. The order of lines is what ties
                            // corners to faces: each vertex normal joins the most recent face
                            // normal, whatever face number is written on it.
                            current = n.get();
                            ASEAddOwned(m->NormalsList, n.release());
                        } else if (s.Token == MESH_VERTEXNORMAL) {
                            // Without a face normal there is no list to put it in, so the file is
                            // faulty here and the keyword is not passed over.
                            if (!current) Fail(s, "a vertex normal before its face normal");
                            auto vn = vectors.Make();
                            vn->VertexIndex = IIn(s, v);
                            vn->vector = VecIn(s, v, 1);
                            ASEAddOwned(current->NormalList, vn.release());
                        }
                    };
                    Src.EachLineFast(
                        e,
                        [&] {
                            // Both keywords go through one call so that lines arrive in file
                            // order. The fast and the slow way share `normal` and `current`, and a
                            // block may switch between them at any line.
                            if (!Src.NextNumbers(MESH_FACENORMAL, MESH_VERTEXNORMAL, FFast)) return false;
                            normal(PropOf(FFast), TNumbers(FFast.Values, FFast.Count));
                            return true;
                        },
                        [&](const TLine& l) { Src.EachProp(l, [&](const TProp& s) { normal(s, Numbers(s)); }); });
                    break;
                }
                default: break;
            }
        });
        return m.release();
    }

    // A map block, made plain and then copied into the object of its kind.
    TMemASEMaterialMap* Map(const TLine& block, TXalClassRef kind) {
        // Filled as the base class so that the keywords are handled once for all kinds of map.
        // Assign then copies it into the wanted class, and the plain one is freed on return.
        auto plain = Make<TMemASEMaterialMap>();
        TMemASEMaterialMap* m = plain.get();
        Each(block, [&](const TProp& p, const TLine& e) {
            switch (p.Token) {
                case MAP_NAME: m->Name = Text(p); break;
                case MAP_CLASS: m->Classe = Text(p); break;
                case MAP_SUBNO: m->SubNo = I(p); break;
                case MAP_AMOUNT: m->Amount = F(p); break;
                case BITMAP: m->Bitmap = Text(p); break;
                case MAP_TYPE: m->MapType = Text(p); break;
                case UVW_U_OFFSET: m->UVW_U_Offset = F(p); break;
                case UVW_V_OFFSET: m->UVW_V_Offset = F(p); break;
                case UVW_U_TILING: m->UVW_U_Tiling = F(p); break;
                case UVW_V_TILING: m->UVW_V_Tiling = F(p); break;
                case UVW_ANGLE: m->UVW_Angle = F(p); break;
                case UVW_BLUR: m->UVW_Blur = F(p); break;
                case UVW_BLUR_OFFSET: m->UVW_Blur_Offset = F(p); break;
                case UVW_NOUSE_AMT: m->UVW_Noise_Amt = F(p); break;
                case UVW_NOISE_SIZE: m->UVW_Noise_Size = F(p); break;
                case UVW_NOISE_LEVEL: m->UVW_Noise_Level = I(p); break;
                case UVW_NOISE_PHASE: m->UVW_Noise_Phase = F(p); break;
                case BITMAP_FILTER: m->BitmapFilter = Text(p); break;
                case MAP_GENERIC:
                    if (e.Block()) {
                        // A nested description with four fields of its own. The same keywords
                        // directly in the map block fill the map itself, so the two must not be
                        // mixed up.
                        auto g = Make<TMemASEMapGeneric>();
                        Each(e, [&](const TProp& s, const TLine&) {
                            if (s.Token == MAP_NAME) g->Name = Text(s);
                            else if (s.Token == MAP_CLASS) g->Classe = Text(s);
                            else if (s.Token == MAP_SUBNO) g->SubNo = I(s);
                            else if (s.Token == MAP_AMOUNT) g->Amount = F(s);
                        });
                        ASEAddOwned(m->MapGenericList, g.release());
                    }
                    break;
                default: break;
            }
        });
        // The cast requires `kind` to be the map class or derived from it. That holds for what
        // MapKind returns and for the class Scene passes; a new caller has to keep to it.
        TOwn<TMemASEMaterialMap> out(static_cast<TMemASEMaterialMap*>(kind->Create()));
        out->Assign(m);
        return out.release();
    }

    // Gives the class for a map keyword, or null for anything else. Material uses the null as its
    // test for "not a map", so a new kind of map needs a case here and no change there.
    static TXalClassRef MapKind(int32_t token) {
        switch (token) {
            case MAP_DIFFUSE: return TMemASEMaterialMapDiffuse::StaticClass();
            case MAP_OPACITY: return TMemASEMaterialMapOpacity::StaticClass();
            case MAP_SHINE: return TMemASEMaterialMapShine::StaticClass();
            case MAP_BUMP: return TMemASEMaterialMapBump::StaticClass();
            case MAP_SHINESTRENGTH: return TMemASEMaterialMapShineStrength::StaticClass();
            case MAP_FILTERCOLOR: return TMemASEMaterialMapFilterColor::StaticClass();
            case MAP_SPECULAR: return TMemASEMaterialMapSpecular::StaticClass();
            case MAP_REFRACT: return TMemASEMaterialMapRefract::StaticClass();
            case MAP_REFLECT: return TMemASEMaterialMapReflect::StaticClass();
            case MAP_SELFILLUM: return TMemASEMaterialMapSELFILLUM::StaticClass();
            default: return nullptr;
        }
    }

    // Fills a material in three parts: the two halves with the plain properties, and the material
    // itself, which holds submaterials and maps.
    TMemASEMaterial* Material(const TLine& block) {
        auto mat = Make<TMemASEMaterial>();
        auto m1 = Make<TMemASEMaterial1>();
        auto m2 = Make<TMemASEMaterial2>();
        Each(block, [&](const TProp& p, const TLine& e) {
            switch (p.Token) {
                case MATERIAL_NAME: m1->Name = Text(p); break;
                case MATERIAL_CLASS: m1->Classe = Text(p); break;
                case MATERIAL_AMBIENT: m1->Ambient = Vec(p); break;
                case MATERIAL_DIFFUSE: m1->Diffuse = Vec(p); break;
                case MATERIAL_SPECULAR: m1->Specular = Vec(p); break;
                case MATERIAL_SHINE: m1->Shine = F(p); break;
                case MATERIAL_SHINESTRENGTH: m1->ShineStrength = F(p); break;
                case MATERIAL_TRANSPARENCY: m1->Transparency = F(p); break;
                case MATERIAL_WIRESIZE: m1->WireSize = F(p); break;
                case MATERIAL_SHADING: m2->Shading = Text(p); break;
                case MATERIAL_XP_FALLOFF: m2->XPFalloff = F(p); break;
                case MATERIAL_SELFILLUM: m2->SelFillum = F(p); break;
                // A bare keyword: its presence sets the flag and no value is read.
                // MATERIAL_FACEMAP below works the same way.
                case MATERIAL_TWOSIDED: m2->TwoSided = true; break;
                case MATERIAL_FALLOFF: m2->FallOff = Text(p); break;
                case MATERIAL_FACEMAP: m2->FaceMap = true; break;
                case MATERIAL_XP_TYPE: m2->XPtype = Text(p); break;
                case SUBMATERIAL:
                    // Recursive: a submaterial is a full material and may have submaterials of its
                    // own. They are stored in file order, and the number on the line is not read.
                    if (e.Block()) ASEAddOwned(mat->SubMaterialList, Material(e));
                    break;
                default:
                    // A map keyword without a block is passed over, as is any keyword MapKind does
                    // not know.
                    if (TXalClassRef kind = MapKind(p.Token); kind && e.Block()) ASEAddOwned(mat->XTypeAfter->MapList, Map(e, kind));
            }
        });
        // Handed over at the end: until here their own holders free them if a keyword further down
        // fails.
        mat->Material1 = m1.release();
        mat->Material2 = m2.release();
        return mat.release();
    }

    // A helper is a node without a mesh: names, one transform, a bounding box and one animation.
    TMemASEHelperObject* Helper(const TLine& block) {
        auto h = Make<TMemASEHelperObject>();
        Each(block, [&](const TProp& p, const TLine& e) {
            switch (p.Token) {
                case NODE_NAME: h->NodeName = Text(p); break;
                case NODE_PARENT: h->NodeParent = Text(p); break;
                case HELPER_CLASS: h->HelperClass = Text(p); break;
                case NODE_TM:
                    if (e.Block()) Replace(h->NodeTM, NodeTM(e));
                    break;
                case BOUNDINGBOX_MIN: h->BoundingBox_Min = Vec(p); break;
                case BOUNDINGBOX_MAX: h->BoundingBox_Max = Vec(p); break;
                case TM_ANIMATION:
                    if (e.Block()) Replace(h->TMAnimation, Animation(e));
                    break;
                default: break;
            }
        });
        return h.release();
    }

    template <class T> static void Replace(T*& slot, T* value) {
        // The last block of a kind wins. The new value is an argument and so is complete before
        // the old one is freed; if building it throws, the slot still holds the earlier object.
        XalFree(slot);
        slot = value;
    }

    // Builds a mesh node. Inner blocks are handed to NodeTM, Mesh, Visibility and Animation; those
    // keywords without a block are passed over and leave the field as it was.
    TMemASEGeomObject* Geom(const TLine& block) {
        auto g = Make<TMemASEGeomObject>();
        Each(block, [&](const TProp& p, const TLine& e) {
            switch (p.Token) {
                case NODE_NAME: g->NodeName = Text(p); break;
                case NODE_PARENT: g->NodeParent = Text(p); break;
                case NODE_TM:
                    if (e.Block()) Replace(g->NodeTM, NodeTM(e));
                    break;
                case MESH:
                    if (e.Block()) Replace(g->Mesh, Mesh(e));
                    break;
                case PROP_MOTIONBLUR: g->MotionBlur = I(p); break;
                case PROP_CASTSHADOW: g->CastShadow = I(p); break;
                case PROP_RECVSHADOW: g->RecVShadow = I(p); break;
                case NODE_VISIBILITY_TRACK:
                    if (e.Block()) Replace(g->NodeVisibilityTrack, Visibility(e));
                    break;
                case TM_ANIMATION:
                    if (e.Block()) Replace(g->TMAnimation, Animation(e));
                    break;
                case MATERIAL_REF: g->MaterialRef = I(p); break;
                case WIREFRAME_COLOR: g->WireFrameColor = Vec(p); break;
                case MESH_ANIMATION:
                    if (e.Block()) {
                        auto a = Make<TMemASEMeshAnimation>();
                        EachLine(e, [&](const TLine& l) {
                            // Each mesh of the animation is built in full by Mesh and kept in file
                            // order. Lines that start with something else are passed over.
                            if (l.Block() && !l.Empty() && l.Front().Token == MESH) ASEAddOwned(a->MeshList, Mesh(l));
                        });
                        // Attached once the whole list is read, so a failure in a later mesh frees
                        // the ones already built together with `a`.
                        Replace(g->MeshAnimation, a.release());
                    }
                    break;
                default: break;
            }
        });
        return g.release();
    }

    // Builds a light from its own properties, its transform and a nested settings block. Texts and
    // flags are stored as the file gives them, without a check of their meaning.
    TMemASELightObject* Light(const TLine& block) {
        auto l = Make<TMemASELightObject>();
        Each(block, [&](const TProp& p, const TLine& e) {
            switch (p.Token) {
                case NODE_NAME: l->NodeName = Text(p); break;
                case LIGHT_TYPE: l->LightType = Text(p); break;
                case NODE_TM:
                    if (e.Block()) Replace(l->NodeTM, NodeTM(e));
                    break;
                case LIGHT_SHADOWS: l->LIGHT_SHADOWS = Text(p); break;
                case LIGHT_USELIGHT: l->LIGHT_USELIGHT = I(p); break;
                case LIGHT_SPOTSHAPE: l->LIGHT_SPOTSHAPE = Text(p); break;
                case LIGHT_USEGLOBAL: l->LIGHT_USEGLOBAL = I(p); break;
                case LIGHT_ABSMAPBIAS: l->LIGHT_ABSMAPBIAS = I(p); break;
                case LIGHT_OVERSHOOT: l->LIGHT_OVERSHOOT = I(p); break;
                case LIGHT_SETTINGS:
                    if (e.Block()) {
                        // Filled apart from the light and attached when complete; a second
                        // settings block replaces the first as a whole and is not merged with it.
                        auto s = Make<TMemASELightSettings>();
                        Each(e, [&](const TProp& q, const TLine&) {
                            switch (q.Token) {
                                case TIMEVALUE: s->TIMEVALUE = I(q); break;
                                case LIGHT_COLOR: s->LIGHT_COLOR = Vec(q); break;
                                case LIGHT_INTENS: s->LIGHT_INTENS = F(q); break;
                                case LIGHT_ASPECT: s->LIGHT_ASPECT = F(q); break;
                                case LIGHT_TDIST: s->LIGHT_TDIST = F(q); break;
                                case LIGHT_MAPBIAS: s->LIGHT_MAPBIAS = F(q); break;
                                case LIGHT_MAPRANGE: s->LIGHT_MAPRANGE = F(q); break;
                                case LIGHT_MAPSIZE: s->LIGHT_MAPSIZE = I(q); break;
                                case LIGHT_RAYBIAS: s->LIGHT_RAYBIAS = F(q); break;
                                default: break;
                            }
                        });
                        Replace(l->LightSettings, s.release());
                    }
                    break;
                default: break;
            }
        });
        return l.release();
    }

    TMemASECameraObject* Camera(const TLine& block) {
        auto c = Make<TMemASECameraObject>();
        Each(block, [&](const TProp& p, const TLine& e) {
            switch (p.Token) {
                case NODE_NAME: c->NodeName = Text(p); break;
                case CAMERA_TYPE: c->CameraType = Text(p); break;
                case NODE_TM:
                    // Unlike the other nodes, a camera keeps all its transforms, and its
                    // animations below, in lists in file order, so a second block adds to the
                    // first and does not replace it.
                    if (e.Block()) ASEAddOwned(c->NodeTMList, NodeTM(e));
                    break;
                case TM_ANIMATION:
                    if (e.Block()) ASEAddOwned(c->TMAnimationList, Animation(e));
                    break;
                case CAMERA_SETTINGS:
                    if (e.Block()) {
                        auto s = Make<TMemASECameraSettings>();
                        Each(e, [&](const TProp& q, const TLine&) {
                            switch (q.Token) {
                                case TIMEVALUE: s->TIMEVALUE = I(q); break;
                                case CAMERA_NEAR: s->CAMERA_NEAR = F(q); break;
                                case CAMERA_FAR: s->CAMERA_FAR = F(q); break;
                                case CAMERA_FOV: s->CAMERA_FOV = F(q); break;
                                case CAMERA_TDIST: s->CAMERA_TDIST = F(q); break;
                                default: break;
                            }
                        });
                        Replace(c->CameraSettings, s.release());
                    }
                    break;
                default: break;
            }
        });
        return c.release();
    }

    // Builds the scene's general settings. Frame numbers and rates must be integers, while the
    // background and ambient colours are three numbers each.
    TMemASEScene* Scene(const TLine& block) {
        auto s = Make<TMemASEScene>();
        Each(block, [&](const TProp& p, const TLine& e) {
            switch (p.Token) {
                case SCENE_FILENAME: s->FileName = Text(p); break;
                case SCENE_FIRSTFRAME: s->FirstFrame = I(p); break;
                case SCENE_LASTFRAME: s->LastFrame = I(p); break;
                case SCENE_FRAMESPEED: s->FrameSpeed = I(p); break;
                case SCENE_TICKSPERFRAME: s->TicksPerFrame = I(p); break;
                case SCENE_BACKGROUND_STATIC: s->BackGroundStatic = Vec(p); break;
                case SCENE_AMBIENT_STATIC: s->AmbientStatic = Vec(p); break;
                case SCENE_ENVMAP:
                    // The environment map uses the map class itself, since it has no kind of its
                    // own as a material's maps do.
                    if (e.Block()) Replace(s->envMap, Map(e, TMemASEMaterialMap::StaticClass()));
                    break;
                default: break;
            }
        });
        return s.release();
    }

    // Entry to the build: walks the top level and attaches each finished object to the model. If
    // anything throws, the model's holder frees all that was attached so far.
    TMemASE* Model() {
        auto m = Make<TMemASE>();
        Src.EachTop([&](const TLine& e) {
            if (e.Empty() || !e.Block()) return;  // the header, comments: not stored
            const TProp& p = e.Front();
            switch (p.Token) {
                case SCENE: Replace(m->scene, Scene(e)); break;
                case MATERIAL_LIST:
                    // Materials keep the order of their blocks, as the number written on each is
                    // not read.
                    EachLine(e, [&](const TLine& l) {
                        if (l.Block() && !l.Empty() && l.Front().Token == MATERIAL) ASEAddOwned(m->MaterialList, Material(l));
                    });
                    break;
                case GEOMOBJECT: ASEAddOwned(m->GeomObjectList, Geom(e)); break;
                case HELPEROBJECT: ASEAddOwned(m->HelperObjectList, Helper(e)); break;
                case GROUP: {
                    auto g = Make<TMemASEGroup>();
                    g->name = Text(p);
                    EachLine(e, [&](const TLine& l) {
                        // A group takes the helper and mesh nodes directly inside it. They go into
                        // the group's lists and not into the model's own, so code that wants all
                        // nodes has to look in both places.
                        if (!l.Block() || l.Empty()) return;
                        if (l.Front().Token == HELPEROBJECT) ASEAddOwned(g->HelperObjectList, Helper(l));
                        else if (l.Front().Token == GEOMOBJECT) ASEAddOwned(g->GeomObjectList, Geom(l));
                    });
                    ASEAddOwned(m->groupList, g.release());
                    break;
                }
                // The model has one slot each for a light and a camera, so a later block takes the
                // place of an earlier one.
                case LIGHTOBJECT: Replace(m->LightObject, Light(e)); break;
                case CAMERAOBJECT: Replace(m->CameraObject, Camera(e)); break;
                default: break;
            }
        });
        return m.release();
    }

private:
    // A reference, so the const methods here still move the source forward as they read; const
    // says nothing about the reading position.
    TSource& Src;
    std::string FFile;
    TASEStream::TNumbersLine FFast;  // the last line read the fast way
};

}  // namespace

// The source lives for this call alone, and the caller owns the model returned.
TMemASE* BuildASEModel(const TASETape& tape, const std::string& file) {
    TTapeSource source(tape);
    return TBuilder<TTapeSource>(source, file).Model();
}

// Builds while reading, with no tape in between. Besides EASEParseError this way can throw
// EASERefused, when the text's structure or nesting is not accepted, and nothing of a half-built
// model is left behind.
TMemASE* BuildASEModelOnePass(const std::string& text, const std::string& file) {
    TStreamSource source(text);
    return TBuilder<TStreamSource>(source, file).Model();
}

// Lays the parsed entries on a tape first, so that they go through the same builder as the other
// two. The tape is gone on return; Text copies what it takes into strings for that reason.
TMemASE* BuildASEModel(std::vector<TASEEntry>& root, const std::string& file) {
    TASETape tape;
    ASETapeFromEntries(root, tape);
    return BuildASEModel(tape, file);
}
