#pragma once
// The foundation's slots that the data language serves: the object database's names, forgetting
// and registration, the text writer's object and dictionary blocks, the byte packets of the
// system data buffers. Each answer goes to whichever database or writer lives when asked (none:
// the neutral answer), so the slots are filled once per process, before any database comes.
//
// The program fills them with the rest of its list (InstallLibraryImports); tools, benchmarks,
// fuzz targets and test programs, which make their own databases without the game, fill the same
// slots through this one list.

// Fills the slots (again, harmlessly).
void InstallDataLanguageImports();
// Empties them.
void UninstallDataLanguageImports();

// The slots filled for as long as it lives: a program's main holds one.
class TDataLanguageImports {
public:
    TDataLanguageImports() { InstallDataLanguageImports(); }
    ~TDataLanguageImports() { UninstallDataLanguageImports(); }
    TDataLanguageImports(const TDataLanguageImports&) = delete;
    TDataLanguageImports& operator=(const TDataLanguageImports&) = delete;
};
