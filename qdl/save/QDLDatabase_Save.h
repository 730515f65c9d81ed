#pragma once
// The saving side of the data language: objects written back as QDL text that the parser
// reads, the one entry through which every subsystem saves objects, the rotation of the text
// backups of a data folder and the text twin of a regenerated binary cache.
//
// The writer builds its text in column blocks: a value block is joined to the right of its
// "Name = " line, so nested objects and lists keep the column where they start.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TColBlock;
class TFormationListBase;
class THeapStatusAnalysor;
class TXalClassInfo;
class TNewList;
class TNewStringList;
class TQDLDatabase;
class TQDLSaveFilter;
class TSingleList;
class TSuperNewList_TSuperXalObject;
class TXalDico;
class TXalMemoryStream;
class TXalTypeInfo;
class TQDLDatabase_SaveQDLBinTxtHelper;

// A save that cannot be written as asked (unnamed objects that hold each other).
class EQDLSaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The objects a save writes, and the temporary names of objects that several saved objects
// share. The binary writer's manager of saved objects answers it; a save with no such manager
// installed only collects what it wrote. Releasing the manager (XalFree of its object)
// removes the names it gave.
class IIQDLSavedObjectManager : public virtual IIXalUnknown {
public:
    // Names the shared objects and appends to `objects` those not among them.
    virtual void NameSharedObjects(std::vector<TSuperXalObject*>& objects) = 0;
    virtual void CollectWritten(TSuperXalObject* o) = 0;
    virtual void ObjectDone() = 0;
};
// Makes the manager of one save over the caller's list of written objects (nil: none).
using TSavedObjectManagerFactory = IIQDLSavedObjectManager* (*)(TNewList* written);

// What the binary forms, the data pack and the configuration give the saver. Until one is
// installed, saves write text files and the backups rotate.
class IIQDLSaveBinaryForms {
public:
    virtual ~IIQDLSaveBinaryForms() = default;
    // True while a data pack is being built: saves go into it as generated binaries.
    virtual bool IsPacking() = 0;
    // True when saves must write text files (the usual case).
    virtual bool TextFilesRequired() = 0;
    // True when data files come from a data pack (no backups then).
    virtual bool IsDataPackMode() = 0;
    // The generated image of the objects (stamped header and compressed binary form), made for
    // the named source file. Throws when it cannot be built.
    virtual std::string BuildGeneratedImage(const std::string& fileName, TNewList* objects) = 0;
    // Stores an image into the data pack under the generated name of the file. Throws on failure.
    virtual void WritePackedFile(const std::string& fileName, const std::string& image) = 0;
};

// Answers the group (a file name without folder or extension) of an object saved by file.
using TQDLSaveGroupRoutine = std::function<std::string(TSuperXalObject* o, const std::string& fullName)>;

class TQDLDatabase_Save : public TSuperXalObjectSingleton {
    XAL_CLASS(TQDLDatabase_Save, TSuperXalObjectSingleton)
public:
    TQDLDatabase_Save() = default;
    void RegisterVarGlobal() override;
    void ReleaseResources() override;

    // The writer (nil until one is made). Making one installs the root object's text hook.
    static TQDLDatabase_Save* Global();
    // SaveObject through the program's saver, or a saver made for this one save when there is
    // none yet.
    static bool SaveObjectWithAnySaver(const std::string& fileName, TSuperXalObject* o);

    // ---- saving; file names are full paths; `written` receives every object written ----
    // True when the file was written. A failure is shown (ReportSaveError) and answered false;
    // LastSaveError() then gives its message.
    bool SaveObjects(const std::string& fileName, TNewList* objects, TNewList* written = nullptr);
    bool SaveObject(const std::string& fileName, TSuperXalObject* o, TNewList* written = nullptr);
    bool SaveOneObject(const std::string& fileName, TSuperXalObject* o, TNewList* written = nullptr) {
        return SaveObject(fileName, o, written);
    }
    // The objects of array[0..highest].
    bool SaveObjectArray(const std::string& fileName, TSuperXalObject* const* array, int highest);
    // The database's objects under the namespace (recursively).
    bool SaveNamespace(const std::string& fileName, const std::string& ns, TNewList* written = nullptr);
    // One file per group under the folder ("group.extension"), after the backups of exactly
    // those files rotated. False when the user cancelled after a failed rotation, or when a
    // file could not be written.
    bool SaveNamespaceByFile(const std::string& folder, const std::string& ns, TNewList* written,
                             const std::string& extension, const TQDLSaveGroupRoutine& group);
    // The readable twin of a binary cache: references written as they were read (the load
    // instance's records), names relative to the namespace.
    bool WriteBinTxtDump(const std::string& fileName, TNewList* objects, const std::string& ns,
                         TSuperXalObject* loadInstance);

    // The text of the objects: each object's block, every line followed by CR LF.
    void ObjectsToText(TNewList* objects, TNewList* written, std::string& text);
    // The same text in a new memory stream positioned at 0 (the caller owns it).
    TXalMemoryStream* SaveToStream(TNewList* objects, TNewList* written = nullptr);

    // The filter is not owned; it stays installed until cleared.
    void SetSaveFilter(TQDLSaveFilter* filter) { FFilter = filter; }
    void ClearSaveFilter() { FFilter = nullptr; }
    TQDLSaveFilter* GetSaveFilter() const { return FFilter; }

    // ---- backups ----
    // Rotates the backups of the files about to be rewritten (paths relative to the folder):
    // NOCVS\BAK5 loses them, BAK4 to BAK moves down one step, and the current files are copied
    // into NOCVS\BAK; each keeps its relative path. Every step runs; true when all worked, else
    // `messages` holds a line per failed step.
    bool RotateBackups(const std::string& folder, const std::vector<std::string>& files, std::string& messages);
    // Deletes folder/<file> of each file (a read-only one made writable first); true when none is left.
    static bool DeleteFiles(const std::string& folder, const std::vector<std::string>& files);
    // Moves (or copies) from/<file> to to/<file>, creating folders; absent sources are skipped.
    static bool MoveFiles(const std::string& from, const std::string& to, const std::vector<std::string>& files,
                          bool keepSource = false);

    // The folder of the file, "zzGen", then the file's name less its extension and ".qdlBin".
    static std::string GeneratedBinaryPath(const std::string& fileName);

    // Shows "Impossible de sauvegarder le fichier [...]" with the exception and the likely cause;
    // answers the message shown.
    std::string ReportSaveError(const std::string& fileName, const std::exception* e);
    const std::string& LastSaveError() const { return FLastError; }

    // ---- the block writers; each answers a new block owned by the caller (nil: nothing) ----
    TColBlock* WriteObjectBlock(TSuperXalObject* o, const std::string& name);
    TColBlock* WritePublishedProperties(TSuperXalObject* o);
    TColBlock* WriteExtraProperties(TSuperXalObject* o, const TXalTypeInfo* info);
    TColBlock* WriteObjectProperty(TSuperXalObject* o, const TXalPropInfo* p);
    TColBlock* WriteValue(TSuperXalObject* v);
    // Nil when the value is not a container, or an empty one. With `emptyLiteral` an empty
    // container writes its empty form ("[]", "INTEGERLIST[]" ...) instead of nothing, so a list
    // item keeps its place.
    TColBlock* WriteContainer(TSuperXalObject* v, bool& isContainer, bool emptyLiteral = false);
    TColBlock* WriteList(TSuperNewList_TSuperXalObject* list);
    TColBlock* WriteDictionary(TXalDico* dico);
    TColBlock* WriteFormationList(TFormationListBase* list);
    TColBlock* WriteListItem(TSuperXalObject* v);
    // The object's own block without a name (its SaveToQDL).
    TColBlock* ObjectToBlock(TSuperXalObject* o);

    // Installs what the binary forms give (not owned; nil: text files only).
    void SetBinaryForms(IIQDLSaveBinaryForms* forms) { FForms = forms; }
    // Installs the maker of the saved-object manager (nil: collect the written objects only).
    static void SetSavedObjectManagerFactory(TSavedObjectManagerFactory factory);

    // The dump switch this writer consults.
    TQDLDatabase_SaveQDLBinTxtHelper* DumpHelper();

private:
    TColBlock* WriteValueAs(TSuperXalObject* v, bool emptyLiteral);
    bool WriteTextFile(const std::string& fileName, const std::string& text);
    bool WriteImageFile(const std::string& path, const std::string& image);
    std::string NameForHead(const std::string& name);
    TColBlock* StringListBlock(const TNewStringList* list, bool emptyLiteral);
    TColBlock* NumberListBlock(const char* head, const std::vector<std::string>& items);

    IIQDLSavedObjectManager* FManager = nullptr;  // during ObjectsToText only
    TQDLSaveFilter* FFilter = nullptr;            // not owned
    IIQDLSaveBinaryForms* FForms = nullptr;       // not owned
    TQDLDatabase_SaveQDLBinTxtHelper* FOwnDump = nullptr;
    std::vector<std::pair<TSuperXalObject*, bool>> FWriting;  // blocks (false) and items (true) being written
    std::string FLastError;
};

// The text side of the engine's saving singletons: the dump switch, then the writer (each made
// once). For the start-up step that creates the saving singletons.
void CreateQDLTextSaveSingletons();

// The living text writer's answers, for the foundation's import table: an object or a
// dictionary as the QDL text block of its save (no writer: EXalClassError), and a heap census
// written as QDL text (no writer: false).
TColBlock* SaveObjectAsQDLText(TSuperXalObject* o, const std::string& name);
TColBlock* SaveDicoAsQDLText(TXalDico* dico, const std::string& name);
bool WriteHeapCensusAsQDLText(const std::string& path, THeapStatusAnalysor* analysor,
                              const std::vector<TXalClassInfo*>& infos);

// True when the reader reads `name` back as that one name (its characters, and not a word of
// the language). Saves refuse the other names.
bool IsQDLNameText(std::string_view name);

// ---- number texts that read back to the same value ----
// The shortest text that the reader turns back into exactly `x`, always with a "." or an
// exponent so it reads as a float; nothing for infinities and NaN (the language has no
// literal for them).
std::string FloatToQDLText(double x);
std::string SingleToQDLText(float x);
// A string in the STRINGLIST form: between double quotes, inner double quotes doubled; a
// string holding a line end, which double quotes cannot carry, goes between single quotes.
std::string StringListItemToQDLText(const std::string& s);
