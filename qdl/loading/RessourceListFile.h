#pragma once
// The resource lists that data keeps per map object ("Data\RessourceList\Ressource<name>.QDL")
// and their pre-loading before play.

#include <string>
#include <vector>

class TSuperXalObject;

// "Data\RessourceList\Ressource" + name + ".QDL".
std::string ResourceListFileName(const std::string& name);
// Loads the file and answers its top-level objects; every object it built, the entries inside
// its lists too, is appended to `loaded` when given, for FreeLoadedResources to release.
std::vector<TSuperXalObject*> LoadResourceFile(const std::string& file, std::vector<TSuperXalObject*>* loaded);
// Each object forgotten by the database (when registered) and freed; the vector is emptied.
void FreeLoadedResources(std::vector<TSuperXalObject*>& loaded);
// When the list file of the name is available (its source or its cached binary), loads it and
// pre-loads every resource of every resource list in it. Answers how many resources were
// pre-loaded, -1 when there is no such file. The objects the file made are appended to
// `loaded` when given (they stay in the database either way).
int PreloadResourceList(const std::string& name, std::vector<TSuperXalObject*>* loaded = nullptr);
