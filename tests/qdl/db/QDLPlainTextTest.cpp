/*
 * Loads QDL text by two routes, the parser and a direct reader that takes a plainer subset, and
 * compares printed snapshots of what the loads leave behind. The parser's snapshot is the
 * reference. A table of hand-written rows says which texts the reader must take, must refuse or
 * may treat either way, and two tests run it through the different load paths. Three more tests
 * work on the seed files of a fuzz corpus, found from an environment variable or from this
 * source's own path. The last one also cuts and splices those seeds, with one sequence of
 * pseudo-random draws running across the whole folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qdl/db/QDLPlainText.h"
#include "tests/qdl/QDLLoadSnapshot.h"

namespace {

// Whether the direct reader must take the text. Either: the reader may take it or leave it to
// the parser (corners where refusing costs nothing), but what it does must match.
enum class TShape { Plain, NotPlain, Either };

// One case of the table. Rows are filled by position inside braces, so a field added in the middle
// would shift their values, while one added at the end with a default leaves them alone, as
// Prelude does for rows that give four values. The const char* fields keep just an address and
// need text that outlives the table, which string literals do.
struct TRow {
    const char* Name;
    // Decides what the tests ask of the row. Plain demands that the parser's result is loaded and
    // that the direct reader loads the text too. NotPlain demands that the direct reader's result
    // is something other than loaded, whether or not the parser accepts the text. Either demands
    // neither, as for the list nested 120 deep. The comparison of snapshots applies to the three
    // shapes alike.
    TShape Shape;
    // A std::string rather than a pointer because some rows are built at run time from repeated
    // brackets and one holds a nul byte. That one passes its length, 61: 34 characters for the
    // first object, 1 for the nul and 26 for the second object. Without the length the string
    // would stop at the nul and the second object would be lost.
    std::string Text;
    // A line the parser's snapshot holds, so the row does test what its name says.
    const char* Expect;
    // Loaded through the parser first into the same database: another file's objects.
    const char* Prelude = "";
};

// The table that both row tests walk. It is a static inside the function, built at the first call,
// so the returned reference stays valid while the tests run. A row's text may be spread over
// adjacent literals, which the language joins with nothing in between: the space or \n that ends
// one piece is what keeps its last word apart from the next.
const std::vector<TRow>& Rows() {
    // To choose a shape, look at how the load ends and not at whether the data is good. A number
    // out of range, an unknown class or an unresolved name is reported while the load still ends
    // as loaded, so such rows are Plain. A syntax error ends as failed, so its row is NotPlain.
    // Some NotPlain rows do load through the parser, such as the constants holding a name, a list
    // and 4294967296: there the reader just leaves the work to it.
    static const std::vector<TRow> rows = {
        // ---- values into properties of every kind ----
        {"ints", TShape::Plain, "object A : TModelThing Int = 42 Big = -7 Picky = 3 end", "Int = 42"},
        {"int extremes", TShape::Plain,
         "object A : TModelThing Int = -2147483648 Big = 9223372036854775807 end object B : TModelThing "
         "Int = 2147483647 Big = -9223372036854775808 end",
         "Big = -9223372036854775808"},
        {"ints out of range", TShape::Plain,
         "object A : TModelThing Int = 4294967296 Picky = -2147483649 Text = 'after' end", "hors limites"},
        {"int into float", TShape::Plain, "object A : TModelThing Float = 3 When = -2 end", "Float = 3.0"},
        {"float into int", TShape::Plain, "object A : TModelThing Int = 2.5 Big = 3.5 Picky = 1.0 end", "dialog:"},
        {"floats", TShape::Plain, "object A : TModelThing Float = -0.125 When = 12345.678 end", "Float = -0.125"},
        {"float exponents", TShape::Either, "object A : TModelThing Float = 1.5e3 When = 2.5E-3 end",
         "result: loaded"},
        {"string into int and float", TShape::Plain, "object A : TModelThing Int = \"12\" Float = '2.5' Flag = 'x' end",
         "dialog:"},
        {"number into string", TShape::Plain, "object A : TModelThing Text = 12 end", "result: loaded"},
        {"strings with doubled quotes", TShape::Plain,
         "object A : TModelThing Text = \"say \"\"hi\"\"\" end object B : TModelThing Text = 'it''s' end "
         "object C : TModelThing Text = '' end",
         "'it''s'"},
        {"line end inside single quotes", TShape::Plain, "object A : TModelThing Text = 'one\ntwo' Int = 1\nend",
         "Text = "},
        {"booleans", TShape::Plain,
         "object A : TModelThing Flag = TRUE end object B : TModelThing Flag = false end "
         "object C : TModelThing Flag = True Flag = FALSE end",
         "Flag = True"},
        {"boolean into int and string", TShape::Plain, "object A : TModelThing Int = TRUE Big = FALSE Text = TRUE end",
         "result: loaded"},
        {"enum names", TShape::Plain,
         "object A : TModelThing Mood = Angry end object B : TModelThing Mood = sleepy end "
         "object C : TModelThing Mood = Grumpy end",
         "Mood = Angry"},
        {"enum name into other kinds", TShape::Plain, "object A : TModelThing Flag = Angry Int = Calm end",
         "result: loaded"},
        {"vector", TShape::Plain, "object A : TModelThing Position = VECTOR[1, -2.5, 300] end", "Position = VECTOR["},
        {"vector into others", TShape::Plain,
         "object A : TModelThing Int = VECTOR[1, 2, 3] Items = VECTOR[1, 2, 3] Cell = VECTOR[1, 2, 3] end",
         "result: loaded"},
        {"integer list", TShape::Plain,
         "object A : TModelThing Ints = INTEGERLIST[3, -1, 7] end object B : TModelThing Ints = INTEGERLIST[] end",
         "INTEGERLIST[3,-1,7]"},
        {"integer list into others", TShape::Plain,
         "object A : TModelThing Int = INTEGERLIST[1] Items = INTEGERLIST[1, 2] Singles = INTEGERLIST[4] "
         "Child = INTEGERLIST[5] end",
         "result: loaded"},
        {"vector into other extra fields", TShape::Plain,
         "object A : TModelThing Corner = VECTOR[1, 2, 3] Transform = VECTOR[1, 2, 3] Ambient = VECTOR[1, 2, 3] "
         "Position = VECTOR[-1, 2e1, -3.5] end",
         "Position = VECTOR[-1.0, 20.0, -3.5]"},
        {"scalars into extra fields", TShape::Plain,
         "object A : TModelThing Tint = 5 Packet = 'x' Position = 3 Cell = INTEGERLIST[1, 2, 3] end", "dialog:"},
        {"integer list extremes", TShape::Plain, "object A : TModelThing Ints = INTEGERLIST[-2147483648, 2147483647, 0] end",
         "INTEGERLIST[-2147483648,2147483647,0]"},
        // ---- lists and maps ----
        {"list of every literal", TShape::Plain,
         "object A : TModelThing Items = [1, -2.5, 'x''y', \"q\", TRUE, false, 9223372036854775807, 1.5e3] end",
         "Items = [1,"},
        {"empty and nested lists", TShape::Plain,
         "object A : TModelThing Items = [] end object B : TModelThing Items = [[1, [2, []]], 'a', []] end",
         "result: loaded"},
        {"list of names", TShape::Plain,
         "object B : TModelThing end object A : TModelThing Items = [B, C, b, Nobody, B.Int, A/Inner] "
         "object Inner : TModelThing end end object C : TModelThing Int = 3 end",
         "unresolved:"},
        {"list into other kinds", TShape::Plain,
         "object A : TModelThing Int = [1] Child = [2] Names = ['a'] Ints = [1, 2] Singles = [1.5] Dico = [1] "
         "Position = [1, 2, 3] Text = 'after' end",
         "result: loaded"},
        {"list into an unknown property", TShape::Plain, "object A : TModelThing Nope = [1, B] Int = 2 end", "dialog:"},
        {"maps", TShape::Plain,
         "object B : TModelThing end object A : TModelThing Dico = MAP[('a', 1), (2, B), (Key, 'v'), ('n', [1, 2]), "
         "('m', map[('x', 2.5)]), ('f', C), ('a', 3)] end object C : TModelThing end",
         "Dico = MAP["},
        {"empty map and map into others", TShape::Plain,
         "object A : TModelThing Dico = MAP[] Int = MAP[('a', 1)] Items = MAP[('b', 2)] Nope = MAP[] end", "result: loaded"},
        {"string lists", TShape::Plain,
         "object A : TModelThing Names = STRINGLIST['a', \"b\", Name.Dotted, A/B] end "
         "object B : TModelThing Names = stringlist[] Items = STRINGLIST['x'] Int = STRINGLIST['y'] end",
         "Names = STRINGLIST["},
        {"single lists", TShape::Plain,
         "object A : TModelThing Singles = SINGLELIST[1, -2.5, 0.1, 3e2, 16777217] end "
         "object B : TModelThing Singles = SINGLELIST[] Items = SINGLELIST[1] Int = SINGLELIST[2] end",
         "Singles = SINGLELIST["},
        {"single list of a 64-bit integer", TShape::NotPlain, "object A : TModelThing Singles = SINGLELIST[4294967296] end",
         "result: failed"},
        {"single lists in lower case", TShape::NotPlain, "object A : TModelThing Singles = singlelist[1] end", "result:"},
        {"lists across lines and comments", TShape::Plain,
         "object A : TModelThing Items = [ // c\n 1, {c}\n 2\n]\n Int = 'x'\nend", "Int"},
        {"deep lists", TShape::Either,
         "object A : TModelThing Items = " + std::string(120, '[') + std::string(120, ']') + " end", "result:"},
        {"zeros and leading zeros", TShape::Plain, "object A : TModelThing Int = 007 Big = -0 Picky = 0 Float = -0.0 end",
         "Int = 7"},
        {"floats beyond double", TShape::Either,
         "object A : TModelThing Float = 1e400 When = -1e-400 end object B : TModelThing Float = "
         "123456789012345678901234567890.5 end",
         "Float = 1.2345678901234568e+29"},
        {"setter that refuses", TShape::Plain, "object A : TModelThing Picky = -3 Int = 1 end", "Picky refuse"},

        // ---- names ----
        {"name of an earlier object", TShape::Plain,
         "object B : TModelThing Int = 1 end object A : TModelThing Child = B Owner = b end", "Child = B"},
        {"forward reference", TShape::Plain,
         "object A : TModelThing Child = B Owner = A end object B : TModelThing Child = A end", "correctors 2"},
        {"unknown name", TShape::Plain, "object A : TModelThing Child = Nobody Int = 1 end", "unresolved: [Nobody]"},
        {"name into int and string", TShape::Plain,
         "object B : TModelThing end object A : TModelThing Int = B Text = B Flag = B end", "result: loaded"},
        {"member values", TShape::Plain,
         "object B : TModelThing Int = 5 Text = 'b' Child = B end "
         "object A : TModelThing Int = B.Int Text = B.Text Child = B.Child Big = B.Nope end",
         "Int = 5"},
        {"forward member value", TShape::Plain, "object A : TModelThing Int = B.Int end object B : TModelThing Int = 5 end",
         "result: loaded"},
        {"another file's objects", TShape::Plain,
         "object A : TModelThing Child = Lib Int = Lib.Int Owner = Lib/Inner end", "Child = Lib",
         "object Lib : TModelThing Int = 3 object Inner : TModelThing end end"},
        {"name another file defines", TShape::Plain, "object Lib : TModelThing Int = 4 end object A : TModelThing end",
         "result: loaded", "object Lib : TModelThing Int = 3 end"},
        {"path names", TShape::Plain,
         "object A : TModelThing object Inner : TModelThing Int = 2 end end "
         "object B : TModelThing Child = A/Inner Int = A/Inner.Int Owner = A/Nope end",
         "A/Inner"},

        {"self member values", TShape::Plain, "object A : TModelThing Child = A.Child Int = A.Int Text = 'x' end",
         "resolution dialog:"},
        {"long paths and dotted chains", TShape::Plain, "object A : TModelThing Child = a/b/c/d Int = X.Y.Z end",
         "unresolved: [a/b/c/d] [X.Y.Z]"},
        {"names that look like numbers", TShape::Either, "object A : TModelThing Float = .5 Child = A/ end",
         "unresolved: [.5] [A/]"},
        {"names with underscores and digits", TShape::Plain,
         "object _a1 : TModelThing Int = 1 end object End2 : TModelThing Child = _A1 Owner = True end", "Child = _a1"},
        {"declared path and dotted names", TShape::Either,
         "object A/B : TModelThing Int = 1 end object A.C : TModelThing end object D : TModelThing Child = A/B end",
         "A/B -> #0"},

        // ---- objects ----
        {"unknown class", TShape::Plain,
         "object A : TNoSuchThing Int = 1 end object B : TModelThing Child = A end", "dialog:"},
        {"unknown property", TShape::Plain, "object A : TModelThing Nope = 1 Int = 2 end", "dialog:"},
        {"duplicate top-level names", TShape::Plain,
         "object A : TModelThing Int = 1 end object A : TModelThing Int = 2 end object a : TModelThing end",
         "plusieurs fois"},
        {"anonymous top-level objects", TShape::Plain,
         "object : TModelThing Int = 1 end object A : TModelThing end object : TModelThing Int = 2 end", "top: #0"},
        {"nested members", TShape::Plain,
         "object A : TModelThing object B : TModelThing Int = 2 end object : TModelThing Int = 3 end "
         "object C : TNoSuchThing end Int = 1 end",
         "result: loaded"},
        {"duplicate nested names", TShape::Plain,
         "object A : TModelThing object B : TModelThing end object B : TModelThing end end object B : TModelThing end",
         "result: loaded"},
        {"nested object as a value", TShape::Plain,
         "object A : TModelThing Part = object : TModelThing Int = 1 end Child = object C : TModelThing Int = 2 end "
         "Owner = object : TModelThing end end",
         "Part = "},
        {"nested object into other kinds", TShape::Plain,
         "object A : TModelThing Int = object : TModelThing end Ints = object : TModelThing end "
         "Part = object : TNoSuchThing end end",
         "result: loaded"},
        {"deep nesting", TShape::Plain,
         "object A : TModelThing Part = object : TModelThing Part = object B : TModelThing Part = object : "
         "TModelThing Part = object : TModelThing Int = 5 Child = A end end end end object D : TModelThing "
         "object E : TModelThing end end end",
         "Int = 5"},
        {"same property twice", TShape::Plain,
         "object A : TModelThing Int = 1 Int = 2 Part = object : TModelThing end Part = object : TModelThing Int = 3 end end",
         "Int = 2"},

        {"named object in an anonymous one", TShape::Plain,
         "object : TModelThing Part = object P : TModelThing Child = P end end", "appartient deja"},
        {"named value found from its owner", TShape::Plain,
         "object A : TModelThing Owner = object B : TModelThing end Child = B end", "Child = A/B"},
        {"nested objects into lists and maps", TShape::Plain,
         "object A : TModelThing Items = object : TModelThing end Dico = object : TModelThing end end", "TXalDico"},
        // ---- the text itself ----
        {"comments everywhere", TShape::Plain,
         "{lead} object {a} A {b} : {c} TModelThing // line\n Int {d} = {e} 4 // x\n{multi\nline} Text = 'x' "
         "{f} end // tail",
         "Int = 4"},
        {"windows line ends", TShape::Plain,
         "object A : TModelThing\r\n  Int = 1\r\n  Text = 'a\r\nb'\r\n  Child = Nobody\r\nend\r\n", "Nobody"},
        {"keywords in odd case", TShape::Plain,
         "OBJECT A : TModelThing Flag = true END Object B : TModelThing Flag = tRUE Ints = INTEGERLIST[1] End",
         "Flag = True"},
        {"class name in odd case", TShape::Plain, "object A : tmodelthing Int = 1 end", "result: loaded"},
        {"error lines", TShape::Plain, "object A : TModelThing\n  Int = 1\n\n  Int = 'x'\n  Nope = 2\nend\n", "ligne 4"},
        {"keywords inside strings", TShape::Plain,
         "object A : TModelThing Text = '{not a comment} // nor this' end object B : TModelThing Text = 'end object C : X' end",
         "{not a comment} // nor this"},
        {"tabs", TShape::Plain, "object\tA\t:\tTModelThing\tInt\t=\t1\tend", "Int = 1"},
        {"bytes beyond ASCII in strings", TShape::Plain, "object A : TModelThing Text = 'h\xc3\xa9llo \xe9' end",
         "Text = 'h\xc3\xa9llo \xe9'"},
        {"bytes the lexer skips", TShape::Either,
         "object \xc3\x89lan : TModelThing Int = 1; Text = 'a' end} object B : TModelThing end", "lan -> #0"},
        {"a nul byte", TShape::Either, std::string("object A : TModelThing Int = 1 end\0object B : TModelThing end", 61),
         "loaded 2"},
        {"empty text", TShape::Either, "", "result: loaded"},
        {"only comments", TShape::Either, "// nothing\n{ here }", "result: loaded"},

        // ---- near-plain texts for the parser ----
        // ---- templates, prototypes, inherited blocks ----
        {"template", TShape::Plain,
         "template T [K = 4] : TModelThing Int = <K> end object A : template(T) Text = 'a' end", "Int = 4"},
        {"template arguments and defaults of every kind", TShape::Plain,
         "template T [K = 4, L = [1, 'a', B], M = VECTOR[1, 2, 3], N, O = object : TModelThing Int = 9 end] : "
         "TModelThing\n Int = <K> Items = <L> Position = <M> Text = 'x<N>y' Child = <O> Ints = INTEGERLIST[1, 2]\n"
         " Singles = SINGLELIST[1.5] Names = STRINGLIST['a', <N>] Dico = MAP[('k', <K>)] Big = <K> * 2 end\n"
         "object B : TModelThing end object A : template(T) N = 'n' K = 7 Float = 2.5 end "
         "object : template(T) end object C : Template(T) L = [] M = VECTOR[0, 0, 1] end",
         "Int = 7"},
        {"template with named and nested objects", TShape::Plain,
         "template T [P = 1] : TModelThing object <NAME>_In : TModelThing Int = <P> end\n"
         "Child = object Sub : TModelThing Owner = <NAME>_In end end\n"
         "object A : template(T) P = 3 end object B : template(T) end",
         "Int = 3"},
        {"template of a template and of a prototype", TShape::Plain,
         "template Base [K = 1] : TModelThing Int = <K> Text = 'base' end\n"
         "template D [J = 2] : template(Base) Big = <J> end\n"
         "template P [] : prototype(Proto) Float = 0.5 end\n"
         "object Proto : TModelThing Text = 'proto' Picky = 4 end\n"
         "object A : template(D) K = 5 end object B : template(P) end",
         "Big = 2"},
        {"template instance inside a template", TShape::Plain,
         "template In [V = 1] : TModelThing Int = <V> end\n"
         "template Out [W = 2] : TModelThing Child = object : template(In) V = <W> end end\n"
         "object A : template(Out) W = 8 end",
         "Int = 8"},
        {"templates defined twice or missing", TShape::Plain,
         "template T : TModelThing Int = 1 end template t : TModelThing Int = 2 end\n"
         "object A : template(T) end object B : template(Nobody) end object C : TModelThing end",
         "plusieurs fois"},
        {"template of an unknown class and a derivation loop", TShape::Plain,
         "template U : TNoSuchClass end template L1 : template(L2) end template L2 : template(L1) end\n"
         "object A : template(U) end object B : template(L1) end",
         "result: loaded"},
        {"template from an earlier text", TShape::Plain, "object A : template(Pre) Int = 3 end object B : template(Pre) end",
         "Text = 'pre'", "template Pre [X = 'pre'] : TModelThing Text = <X> end"},
        {"template after an object", TShape::NotPlain,
         "object A : TModelThing end template T : TModelThing Int = 1 end object B : template(T) end", "Int = 1"},
        {"template with a father link", TShape::NotPlain,
         "template T : TModelThing Owner = @FatherLink@ end object A : template(T) end", "result:"},
        {"template with a trailing comma", TShape::NotPlain, "template T [A = 1, B,] : TModelThing end", "result: failed"},
        {"template parameters in a plain object", TShape::NotPlain, "object A : TModelThing Text = <K> end", "result:"},
        {"prototype", TShape::Plain,
         "object B : TModelThing Int = 1 end object A : prototype(B) Text = 'a' end", "Int = 1"},
        {"prototypes missing and of a later object", TShape::Plain,
         "object A : prototype(C) Text = 'a' end object B : prototype(Nobody) end object C : TModelThing Int = 5 end "
         "object D : Prototype(C) Child = object : prototype(A) end end",
         "result: loaded"},
        {"inherited at the top", TShape::Plain, "inherited Int = 3 end object A : TModelThing end inherited end",
         "result: loaded"},
        {"semantic group prototype", TShape::NotPlain, "object A : prototype(G.P) Text = 'a' end", "result:",
         "GROUPE_SEMANTIQUE G P = object : TModelThing Int = 1 end end"},
        {"inherited", TShape::Plain,
         "object B : TModelThing Int = 2 end object A : TModelThing Child = B Child = inherited Int = 3 end end",
         "Int = 3"},
        {"node forms inside plain objects", TShape::Plain,
         "template T [K = 1] : TModelThing Int = <K> end object P : TModelThing Text = 'p' end\n"
         "object A : TModelThing Child = object : template(T) K = 2 end Part = object In : prototype(P) end\n"
         "  object Kid : template(T) end object : prototype(P) Int = 5 end Owner = inherited end\n"
         "  Items = [1] Int = 3 end\n"
         "object B : TModelThing Child = object : template(Nobody) end Int = 4 Child = inherited Text = 'i' end end",
         "Int = 2"},
        {"semantic group", TShape::NotPlain,
         "GROUPE_SEMANTIQUE G X = 1 end object A : TModelThing Int = G.X end", "top: TGroupeSemantique"},
        {"expression", TShape::Plain, "object A : TModelThing Int = 1 + 2 end", "Int = 3"},
        // ---- expressions ----
        {"operator levels", TShape::Plain,
         "object A : TModelThing Int = 2 + 3 * 4 - 5 Big = 7 - 2 - 1 Picky = 20 div 3 % 4 Float = (1 + 2) * 0.5 "
         "When = 1 -2 end object B : TModelThing Int = 2 * -3 + +4 Big = 9223372036854775807 - 1 "
         "Float = 1.5 * 2 Text = 'a' + \"b\" + 'c''d' end",
         "Int = 9"},
        {"boolean operators", TShape::Plain,
         "object A : TModelThing Flag = TRUE and not FALSE end object B : TModelThing Flag = not TRUE or FALSE end "
         "object C : TModelThing Flag = FALSE or TRUE and FALSE end",
         "Flag = True"},
        {"not of a number, a string and a Boolean", TShape::Either,
         "object A : TModelThing Int = not not 5 end object B : TModelThing Text = 'x' + TRUE end", "result:"},
        {"operations on names", TShape::Plain,
         "object B : TModelThing Int = 5 Text = 'b' end object A : TModelThing Int = B.Int + 1 Big = 2 * B.Int - B.Int "
         "Text = B.Text + 'c' Float = C.Int * 0.5 Flag = not B.Flag Picky = B + 1 end "
         "object C : TModelThing Int = 4 end",
         "Int = 6"},
        {"expressions in lists, maps and vectors", TShape::Plain,
         "object B : TModelThing Int = 3 end object A : TModelThing Items = [1 + 1, 'a' + 'b', B.Int * 2, (3)] "
         "Dico = MAP[('k' + '1', 2 * 3), (B.Int, B.Int - 1)] Position = VECTOR[1 + 1, 5 * 0.5, -1 - 2] end",
         "Position = VECTOR[2.0, 2.5, -3.0]"},
        {"div and % of negative integers", TShape::Plain,
         "object A : TModelThing Int = -7 div 2 Picky = 7 % -3 Big = -9223372036854775807 - 1 div 1 end "
         "object B : TModelThing Int = -7 % 3 Big = (-9223372036854775807 - 1) div 2 end",
         "Int = -3"},
        {"the quotient that overflows", TShape::NotPlain,
         "object A : TModelThing Big = (-9223372036854775807 - 1) div -1 end", "result:"},
        {"operator errors", TShape::NotPlain,
         "object A : TModelThing Int = 1 div 0 end object B : TModelThing Big = 9223372036854775807 + 1 end", "result:"},
        {"operands an operator does not take", TShape::NotPlain, "object A : TModelThing Int = 'a' * 2 end", "result:"},
        {"power and a lone operator", TShape::NotPlain, "object A : TModelThing Int = 2 ** 3 Big = 1 + end", "result:"},
        {"vector of names", TShape::NotPlain, "object A : TModelThing Position = VECTOR[A.Int, 1, 2] end", "result:"},
        {"deep parentheses", TShape::Either,
         "object A : TModelThing Int = " + std::string(150, '(') + "1" + std::string(150, ')') + " end", "result:"},
        // ---- constants and headers ----
        {"constant", TShape::Plain, "CONST K = 5 end object A : TModelThing Int = K end", "Int = 5"},
        {"constants in expressions, lists and templates", TShape::Plain,
         "CONST K = 5 * 2 S = 'a' + 'b' F = 0.5 B = TRUE k2 = K + 1 end\n"
         "template T [P = K2] : TModelThing Int = <P> Text = S end\n"
         "object A : TModelThing Int = k * 2 Text = s + 'c' Float = F Flag = not B Items = [K, S] "
         "Dico = MAP[(S, K)] Position = VECTOR[K, F, 1] end object C : template(T) end CONST L = K end "
         "object D : TModelThing Int = L Big = Later end CONST Later = 3 end",
         "Int = 20"},
        {"constant used before it is defined", TShape::Plain, "object A : TModelThing Child = K end CONST K = 1 end",
         "unresolved: [K]"},
        {"constant defined twice", TShape::NotPlain, "CONST K = 1 K = 2 end object A : TModelThing Int = K end",
         "plusieurs fois"},
        {"constants of names, lists and 64-bit integers", TShape::NotPlain,
         "CONST N = Other L = [1] W = 4294967296 end object A : TModelThing Int = W end", "result: loaded"},
        {"constant in a string list", TShape::NotPlain, "CONST K = 'k' end object A : TModelThing Names = STRINGLIST[K] end",
         "Names"},
        {"constants of a text end with it", TShape::Plain, "object A : TModelThing Int = K Child = K end",
         "unresolved: [K]", "CONST K = 5 end"},
        {"header", TShape::Plain, "HEADER VERSION = 1.5 end object A : TModelThing Int = 1 end", "result: loaded"},
        {"header of every entry", TShape::Plain,
         "HEADER DATE = DATE[29, 2, 2024] DATE = Date[1, 2, 2003, 23, 59, 59] VERSION = 2e3 "
         "COMMENTAIRE = 'A ' + \"B\" + 'C''D' AUTEURS = STRINGLIST['a', B] AUTEURS = STRINGLIST[] end header end "
         "object A : TModelThing Int = 1 end",
         "result: loaded"},
        {"header dates the calendar refuses", TShape::NotPlain,
         "HEADER DATE = DATE[29, 2, 2023] end object A : TModelThing Int = 1 end", "result: failed"},
        {"header version without a fraction", TShape::NotPlain, "HEADER VERSION = 1 end", "result: failed"},
        {"header of other entries", TShape::NotPlain, "HEADER Name = 'x' end", "result: failed"},
        {"namespace", TShape::Plain, "NAMESPACE PUBLIC Lib object A : TModelThing Int = 1 end", "Lib/A -> #0"},
        {"syntax error", TShape::NotPlain, "object A : TModelThing Int = end", "result: failed"},
        {"syntax error after plain objects", TShape::NotPlain,
         "object A : TModelThing Int = 1 end object B : TModelThing Int = = 2 end", "result: failed"},
        {"int beyond 64 bits", TShape::NotPlain, "object A : TModelThing Big = 9223372036854775808 end",
         "result: failed"},
        {"int far beyond 64 bits", TShape::NotPlain,
         "object A : TModelThing Big = 123456789012345678901234567890 Int = 1 end", "result: failed"},
        {"list words in lower case", TShape::NotPlain, "object A : TModelThing Ints = integerlist[1] end",
         "result: failed"},
        {"int below 64 bits", TShape::NotPlain, "object A : TModelThing Big = -9223372036854775809 end",
         "result: failed"},
        {"integer list item beyond 32 bits", TShape::NotPlain, "object A : TModelThing Ints = INTEGERLIST[4294967296] end",
         "list item is not an integer"},
        {"integer list of floats", TShape::NotPlain, "object A : TModelThing Ints = INTEGERLIST[1.5] end",
         "list item is not an integer"},
        {"short vector", TShape::NotPlain, "object A : TModelThing Position = VECTOR[1, 2] end", "result: failed"},
        {"line end in a double-quoted string", TShape::NotPlain, "object A : TModelThing Text = \"a\nb\" end",
         "result: failed"},
        {"strings side by side", TShape::NotPlain, "object A : TModelThing Text = 'a' 'b' end", "result: failed"},
        {"nested comment", TShape::NotPlain, "object A : TModelThing {a {b} c} Int = 1 end", "result: failed"},
        {"float without decimals", TShape::NotPlain, "object A : TModelThing When = 1. end", "result: failed"},
        {"unary plus", TShape::Either, "object A : TModelThing Int = +5 end", "Int = 5"},
        {"missing end", TShape::NotPlain, "object A : TModelThing Int = 1", "result: failed"},
        {"nil", TShape::Plain, "object B : TModelThing end object A : TModelThing Child = B Child = nil end",
         "result: loaded"},
        {"hex", TShape::Plain, "object A : TModelThing Int = $FF end", "Int = 255"},
        {"rgb", TShape::Plain, "object A : TModelThing Ambient = RGB[0.5, 0.25, 1] end", "Ambient"},
        {"list of objects", TShape::Plain, "object A : TModelThing Items = [object : TModelThing end] end", "Items"},
        {"list of expressions", TShape::Either, "object A : TModelThing Items = [1 + 1, 2] Singles = SINGLELIST[1 * 2] end",
         "Items"},
        {"list with nil and hex", TShape::Plain, "object A : TModelThing Items = [nil, $FF] end", "Items"},
        {"list item beyond 64 bits", TShape::NotPlain, "object A : TModelThing Items = [9223372036854775808] end",
         "result: failed"},
        {"trailing comma", TShape::NotPlain, "object A : TModelThing Items = [1, 2,] end", "result: failed"},
        {"string list of numbers", TShape::NotPlain, "object A : TModelThing Names = STRINGLIST[1, 'a'] end", "Names"},
        {"single list of names", TShape::NotPlain, "object A : TModelThing Singles = SINGLELIST[A] end", "result:"},
        {"map key in parentheses", TShape::Plain, "object A : TModelThing Dico = MAP[((1), 2)] end", "result:"},
        {"unary minus apart", TShape::NotPlain, "object A : TModelThing Int = - 3 end", "Int = -3"},
        {"negated name", TShape::NotPlain, "object B : TModelThing Int = 2 end object A : TModelThing Int = -B.Int end",
         "result: failed"},
        {"vector of expressions", TShape::Plain, "object A : TModelThing Position = VECTOR[1 + 1, 2, 3] end",
         "result:"},
        {"unterminated string", TShape::NotPlain, "object A : TModelThing Text = 'abc end", "result: failed"},
        // ---- data errors name the file and the line ----
        {"unknown properties", TShape::Plain,
         "object A : TModelThing\n  Int = 1\n  VersionStrin = 'x'\n  Child = object : TModelThing\n    Nope = 2 end\nend\n",
         "Fichier [plain.qdl] ligne 5 : \\r\\nPropriete [Nope]"},
        {"unregistered classes", TShape::Plain,
         "object A : TModelThing Int = 1 end\nobject B :\n  TVersionInf Int = 2 end\n"
         "object C : TModelThing Child = object :\n TVersionInf end end\n",
         "Fichier [plain.qdl] ligne 5 : L'objet []"},
        {"unclosed comment", TShape::Either, "object A : TModelThing Int = 1 end { open", "Int = 1"},
        {"date", TShape::NotPlain, "object A : TModelThing When = DATE[1, 2, 2003] end", "When"},
        // ---- every value form, in lists and maps too ----
        {"hex forms", TShape::Plain,
         "object A : TModelThing Int = $7fffffff Big = $FFFFFFFF Picky = -$10 Float = $a + 1 "
         "Ints = INTEGERLIST[$FF, -$1] Singles = SINGLELIST[$10] Items = [$0, -$80000000] Dico = MAP[($1, $2)] end",
         "Int = 2147483647"},
        {"hex of more than 32 bits", TShape::NotPlain, "object A : TModelThing Int = $123456789 end", "result: failed"},
        {"hex against a name", TShape::NotPlain, "object A : TModelThing Int = $FFz end", "result:"},
        {"lexer's lone characters", TShape::Plain,
         "object A : TModelThing ; Int = / 3 ! Text = 'a' $ Flag = TRUE @ # Float = 1.5 } ~ \x01 end",
         "Float = 1.5"},
        {"nil in lists, maps and operations", TShape::Plain,
         "object B : TModelThing end object A : TModelThing Items = [nil, B, NIL] Dico = MAP[('a', nil), (nil, 1)] "
         "Child = nil Owner = nil + B Int = nil end",
         "result: loaded"},
        {"objects in lists and maps", TShape::Plain,
         "object A : TModelThing Items = [1, object N : TModelThing Int = 2 end, object : TModelThing "
         "Items = [object : TModelThing Text = 'deep' end] end] Dico = MAP[('k', object : TModelThing Int = 3 end), "
         "('i', inherited Int = 4 end)] end object B : TModelThing Child = N end",
         "Text = 'deep'"},
        {"objects from templates in lists", TShape::Plain,
         "template T [V = 1] : TModelThing Int = <V> end object A : TModelThing Items = [object : template(T) V = 7 end, "
         "object P : TModelThing Int = 5 end, object : prototype(P) Text = 'p' end] end",
         "Int = 7"},
        {"list objects built in item order", TShape::Plain,
         "object A : TModelThing Items = [Late, object Late : TModelThing Items = [nil, Late] end, object Soon : TModelThing "
         "end, Soon] Dico = MAP[('o', object : TModelThing Int = 6 end), ('n', nil), ('s', Soon)] end",
         "Items = [NIL,"},
        {"list objects the nodes take", TShape::Plain,
         "object A : TModelThing Items = [object : TNoSuchThing end, 1, object : TModelThing Child = <P> end] "
         "Ints = [nil] Singles = [object : TModelThing end] Int = 2 end",
         "n'est pas un nombre"},
        {"list objects of one name", TShape::Plain,
         "object A : TModelThing Items = [1, object N : TModelThing end, object N : TModelThing Int = 3 end, 2] Int = 5 end",
         "est en double"},
        {"colours", TShape::Plain,
         "object A : TModelThing Ambient = RGB[1, 0.5, 2 * 0.25] Diffuse = RGBA[0.1, 0.2, 0.3, 1] "
         "Tint = D3DRGB[255, 128, $40] Colour = D3DRGBA[60, 120, 255, 256 + 7] Items = [RGB[1, 1, 1], D3DRGBA[1, 2, 3, 4]] end",
         "Colour"},
        {"colours into other kinds", TShape::Plain,
         "object A : TModelThing Int = RGB[1, 1, 1] Tint = RGBA[1, 2, 3, 4] Ambient = D3DRGB[1, 2, 3] Nope = D3DRGBA[1, 2, 3, 4] end",
         "dialog:"},
        {"colour of names or floats where bytes go", TShape::NotPlain,
         "object A : TModelThing Tint = D3DRGB[1.5, 2, 3] Ambient = RGB[A, 1, 1] end", "result: failed"},
        {"matrices", TShape::Plain,
         "CONST K = 2 end object A : TModelThing Transform = MATRIX_4x4[[0, 1, 0, 0], [0, 0, 1, 0], [-0.9969, -0.0785, 0, K], "
         "[4023.8655, 2196.1336, 400, 1]] Items = [MATRIX_4x4[[1], []], MATRIX_4x4[]] end",
         "Transform"},
        {"matrix rows that are no lists", TShape::NotPlain, "object A : TModelThing Transform = MATRIX_4x4[1, 2] end",
         "result: failed"},
        {"triples and packets", TShape::Plain,
         "object A : TModelThing Cell = TRIPLEINT[1, $FFFFFFFF, 2147483647] Packet = BYTEPACKET[1, 255, 256 + 1, -1] "
         "Items = [TRIPLEINT[0, 0, 0], BYTEPACKET[]] end",
         "Cell"},
        {"triple beyond 32 bits", TShape::NotPlain, "object A : TModelThing Cell = TRIPLEINT[1, 2, 4294967296] end",
         "result: failed"},
        {"colour into the wrong kind names the file and line", TShape::Plain,
         "object A : TModelThing\n  Int = 1\n  Tint = RGBA[1, 2, 3, 4]\n  Items = [object : TModelThing\n Nope = $1 end]\nend",
         "Fichier [plain.qdl] ligne 3"},
        {"a triple the parser refuses names the line", TShape::NotPlain,
         "object A : TModelThing\n  Int = 1\n  Cell = TRIPLEINT[1, 2, 4294967296] end", "result: failed (3,"},
        {"a hex number the parser refuses names the line", TShape::NotPlain,
         "object A : TModelThing\n  Int = 1\n\n  Big = $123456789 end", "result: failed (4,"},
        {"rare forms in a template", TShape::Plain,
         "template T [C = D3DRGBA[1, 2, 3, 4]] : TModelThing Colour = <C> Items = [object : TModelThing Int = $10 end, nil] end "
         "object A : template(T) end",
         "Colour"},
    };
    // Several limits are held by rows on both sides, and a change to one should keep its partner.
    // 9223372036854775807 is in a Plain row and 9223372036854775808 in a NotPlain one; hex goes
    // from $FFFFFFFF to $123456789, an INTEGERLIST item from 2147483647 to 4294967296. A
    // property's own range is another matter: Int = 4294967296 is Plain, because it shows as a
    // data error (hors limites) in a text that still loads.
    return rows;
}

// Label for the failure traces. The chain tests Plain, then NotPlain, and gives "either" for what
// is left, so a fourth enumerator would carry that label until it gets a branch here.
const char* ShapeName(TShape s) { return s == TShape::Plain ? "plain" : s == TShape::NotPlain ? "not plain" : "either"; }

// The direct reader and the parser leave exactly the same state behind, for every text: plain
// ones (which the reader takes) and the others (which it leaves to the parser).
TEST(QDLPlainText, SameAsParser) {
    for (const TRow& row : Rows()) {
        // The trace lives for one turn of the loop and adds the row's name and shape to the
        // failures reported in that turn. The checks below are EXPECT and not ASSERT, so a row
        // that fails does not hide the results of the rows after it.
        SCOPED_TRACE(std::string(row.Name) + " (" + ShapeName(row.Shape) + ")");
        // Kept in a variable because it serves twice: it is searched for Expect, and it is the
        // reference for the reader's load below. Both loads get the same Prelude; otherwise a name
        // such as Lib in the row "another file's objects" would resolve in one snapshot and not in
        // the other.
        const std::string parser = SnapshotQDLLoad(row.Text, TQDLLoadPath::Parser, row.Prelude);
        // Two loads that both ignored a construct would still compare equal, so the parser's
        // snapshot has to show its effect. The row "operator levels" expects Int = 9, which is 2 +
        // 3 * 4 - 5 with the product first; working from left to right would give 15. The search
        // is for a substring, so Int = 1 is also found in Int = 12: a new row needs an Expect that
        // unrelated lines do not contain.
        EXPECT_NE(parser.find(row.Expect), std::string::npos) << "the row does not show [" << row.Expect << "]\n" << parser;
        // Asked of Plain rows alone. The next test wants the direct reader to load these texts and
        // also to match the parser's snapshot, and both cannot hold if the parser fails. A failure
        // here points at the row's text or shape, or at the parser, before the reader has been
        // involved.
        if (row.Shape == TShape::Plain) {
            EXPECT_EQ(QDLSnapshotResult(parser), "loaded") << parser;
        }
        // For a NotPlain row this sets the parser alone against the reader giving up and the
        // parser taking over. The two match only if the attempt left nothing behind: an object
        // kept from it, for instance, could turn up as a name defined twice.
        EXPECT_EQ(SnapshotQDLLoad(row.Text, TQDLLoadPath::Reader, row.Prelude), parser);
    }
}

// The reader takes the plain texts itself, so the comparison above is not between two runs of
// the parser; the others it refuses without touching anything.
TEST(QDLPlainText, ReaderTakesPlainTexts) {
    // A probe with a minimal object decides whether the table is worth running. GTEST_SKIP returns
    // from the test, so the Plain rows do not each fail for the same cause. The probe reacts to
    // the result "not plain" alone; after another result the loop runs and reports row by row.
    if (QDLSnapshotResult(SnapshotQDLLoad("object A : TModelThing end", TQDLLoadPath::DirectReader)) == "not plain")
        GTEST_SKIP() << "the direct reader refuses even the plainest text: not written yet";
    for (const TRow& row : Rows()) {
        SCOPED_TRACE(std::string(row.Name) + " (" + ShapeName(row.Shape) + ")");
        // With this path a refusal shows as a result of its own. The Reader path of the test above
        // cannot tell who did the work, since its snapshot has to be the same whether the reader
        // took the text or left it to the parser.
        const std::string direct = SnapshotQDLLoad(row.Text, TQDLLoadPath::DirectReader, row.Prelude);
        // Taken means exactly "loaded". A refusal and a load that broke off both count as not
        // taken; the comparison at the end of the loop separates them, because a load that changed
        // something before stopping differs from the untouched snapshot.
        const bool taken = QDLSnapshotResult(direct) == "loaded";
        // Either rows pass this check and the next one without a claim, so the reader may begin or
        // cease to take such a text with no change to the table. What remains for them is the last
        // comparison, whose reference follows from what the reader did.
        if (row.Shape == TShape::Plain) {
            EXPECT_TRUE(taken) << direct;
        }
        // Taking too much is a failure as well, even where the outcome matches the parser's. When
        // the reader learns a new form, its row has to move from NotPlain to Plain in the same
        // change.
        if (row.Shape == TShape::NotPlain) {
            EXPECT_FALSE(taken) << direct;
        }
        if (taken) {
            // Whole snapshots are compared, not just the result line, so the match covers the
            // messages and unresolved names they print as well as the values of the objects.
            EXPECT_EQ(direct, SnapshotQDLLoad(row.Text, TQDLLoadPath::Parser, row.Prelude));
        } else {
            // The reference holds what the Prelude loaded and nothing of the row's text. In the
            // row "semantic group prototype" the group is there before the refusal and must still
            // be there after it; a reference made without the Prelude would blame the reader for
            // the group.
            EXPECT_EQ(direct, UntouchedQDLSnapshot(row.Prelude));
        }
    }
}

// Near-plain variants of a text: pieces of plain texts (and a few of the parser's own) spliced
// in, spans cut out, so the reader meets the edges of what it takes.
std::string Mutate(std::string s, uint32_t& seed) {
    // The pieces aim at boundaries. 2147483648 is one more than a 32-bit int holds, and a lone
    // quote opens a string that swallows what follows. "- " keeps the minus apart from its number,
    // a form the table lists as NotPlain, while "-" can touch it. "// c" brings its own line end,
    // or it would comment out the rest of the line it lands in. Pieces without spaces, such as End
    // or TRUE, can fuse with a neighbour into a longer name.
    static const char* const pieces[] = {
        "object X : TModelThing ", "object : TModelThing ", " end ", "End", "Int = ", "Child = A ", "Owner = X/Y ",
        "Part = object : TModelThing ", "Text = 'a''b' ", "\"q\"\"\"", "-", "- ", "2147483648", "1.5e3", ".",
        "VECTOR[1, 2, 3]", "INTEGERLIST[]", "TRUE", "Angry", "{c}", "// c\n", "\r\n", "'x\ny'", "B.Int", "nil",
        "$FF", "+ 1", "[1]", "CONST K = 1 end ", "=", ":", "]", "'"};
    // A linear congruential step modulo 2^32, relying on unsigned wraparound. The low bits of such
    // a sequence repeat quickly (the lowest just alternates, as both constants are odd), so 8 are
    // dropped and 24 remain. From 2026 the seed becomes 91264577 and the draw is 91264577 >> 8 =
    // 356502. The seed is held by reference, so the caller's variable moves on and the next call
    // continues the sequence.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    // One to three edits, each working on the result of the one before. With the first draw from
    // 2026, 356502 % 3 is 0, so that variant gets a single edit.
    const int steps = 1 + int(next() % 3);
    for (int i = 0; i < steps; ++i) {
        // The end is a possible position, so an insertion can also append. An empty string gets 0
        // without a draw, which would otherwise be wasted on a single choice. An edit thus uses
        // three draws on a text and two on an empty one, and adding or removing a draw here
        // changes the variants that come later.
        const size_t at = s.empty() ? 0 : next() % (s.size() + 1);
        // About one edit in three cuts and the others insert. The draw comes before the test for
        // an empty string, so it is used up either way, and an empty text goes on to the
        // insertion. That test also keeps s.size() - 1 below from wrapping around to a huge value.
        if (next() % 3 == 0 && !s.empty()) {
            // A position equal to the size is legal for erase but would cut nothing, so it is
            // moved back to the last character. The length drawn is 1 to 6, and erase stops at the
            // end of the string: in a text of 10 characters, position 10 becomes 9 and one
            // character goes, whatever the length.
            s.erase(std::min(at, s.size() - 1), 1 + next() % 6);
        } else {
            // The divisor is worked out from the array, so a piece added to the table comes into
            // play by itself. It also changes the remainders, and with them the variants that a
            // given seed yields.
            s.insert(at, pieces[next() % (sizeof pieces / sizeof pieces[0])]);
        }
    }
    return s;
}

// Gives the folder of the seed files without checking that it exists; the tests that use it assert
// on the file or folder themselves. The environment variable comes first, which serves runs where
// the path compiled into the program does not lead to the sources.
std::filesystem::path CorpusFolder() {
    if (const char* root = std::getenv("XAL_TEST_SOURCE_DIR")) return std::filesystem::path(root) / "fuzz/corpus/qdl_plain";
    // Four steps up from this file: tests/qdl/db, tests/qdl, tests, then the root that holds fuzz.
    // Moving the file to another depth means changing the number of steps. __FILE__ is the path as
    // the compiler was given it; if that is relative, so is the result, and it then depends on the
    // folder the test is started from.
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() /
           "fuzz/corpus/qdl_plain";
}

// The fuzz target's check over its committed seeds and near-plain variants of them.
// The seeds of the rest of the grammar load through the parser: a seed that fails at its
// first lines would leave the differential target nothing of the construct to compare.
TEST(QDLPlainText, WholeGrammarSeedsLoadThroughTheParser) {
    // Listed by name so that a renamed or deleted seed fails here. The walk over the folder in the
    // last test takes whatever it finds and would not miss one.
    for (const char* name : {"lists_maps.qdl", "templates.qdl", "expressions.qdl", "header_namespaces.qdl",
                             "templates_first.qdl", "constants_header.qdl"}) {
        // Binary mode keeps the bytes as they are on disk. In text mode Windows would turn \r\n
        // into \n, and the line ends are part of what a load has to cope with.
        std::ifstream in(CorpusFolder() / name, std::ios::binary);
        // Has to come before the load. A stream that did not open would give an empty text, and an
        // empty text loads through the parser, as its row in the table shows, so a lost seed would
        // pass for a good one.
        ASSERT_TRUE(in) << name;
        // istreambuf_iterator copies raw characters, white space included, where istream_iterator
        // would skip it. The {} stands for the end-of-stream iterator.
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::string snapshot = SnapshotQDLLoad(text, TQDLLoadPath::Parser);
        // This does not ask for a seed without data errors, since a text can report those and
        // still load. The snapshot goes into the message because a failed result can carry the
        // line where the parser stopped, as in the rows that expect "failed (3,".
        EXPECT_EQ(QDLSnapshotResult(snapshot), "loaded") << name << "\n" << snapshot;
    }
}

// The seed of the rarer values is one the reader takes: the fuzz target mutates its taking, not
// only its refusing.
TEST(QDLPlainText, ReaderTakesTheRareValuesSeed) {
    std::ifstream in(CorpusFolder() / "rare_values_taken.qdl", std::ios::binary);
    // Without this a lost file would be judged as an empty text, a case in which the table leaves
    // the reader free to take it or not.
    ASSERT_TRUE(in);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Loaded by the direct reader alone: on the Reader path a refusal would pass to the parser and
    // could still come out as loaded.
    const std::string direct = SnapshotQDLLoad(text, TQDLLoadPath::DirectReader);
    EXPECT_EQ(QDLSnapshotResult(direct), "loaded") << direct;
    // A result of loaded says nothing about the values, so the whole snapshot is held against the
    // parser's.
    EXPECT_EQ(direct, SnapshotQDLLoad(text, TQDLLoadPath::Parser));
}

// Compares the two routes on each entry of the folder as it stands and then on 25 variants of it,
// 26 comparisons in all per entry. No result is expected in advance, as a variant may be valid,
// broken or outside the plain subset. The one claim is that the routes agree, which
// DiffReaderAndParser expresses as an empty string.
TEST(QDLPlainText, SameAsParserOnSeedsAndVariants) {
    const auto folder = CorpusFolder();
    // directory_iterator throws when the folder does not exist. The assert turns that into a
    // failure that prints the path tried, which shows at once whether the environment variable or
    // the compiled-in path is to blame.
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    size_t files = 0;
    // Declared outside the loop so that the draws run on from file to file; set again for each
    // file, it would start them all on the same draws. The fixed value repeats the sequence from
    // run to run, but the order in which directory_iterator visits files is unspecified, so the
    // variants of a given file can differ between machines, and a new file can shift those of the
    // others.
    uint32_t seed = 2026;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(DiffReaderAndParser(text), "");
        for (int m = 0; m < 25; ++m) {
            // Made from the seed's own text and not from the previous variant, so no more than
            // three edits separate it from its source and it stays close to plain.
            const std::string variant = Mutate(text, seed);
            // The variant exists nowhere but in memory, so it is printed on failure. That text can
            // then be added to Rows() as a case that no longer depends on the draws.
            EXPECT_EQ(DiffReaderAndParser(variant), "") << variant;
        }
        ++files;
    }
    // An emptied folder would go through the loop without a single comparison and pass. The
    // minimum of 8 stands for the seven seeds named in the two tests above and at least one more.
    EXPECT_GE(files, 8u);
}

}  // namespace
