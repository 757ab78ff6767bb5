// Names of exactly 50 characters, the most a name column holds, in alphabets whose UTF-8
// takes more than one byte a letter: each is longer than 50 bytes.
#pragma once

#include <string>

struct FiftyCharacterName {
  const char* alphabet;
  std::string name;
};

inline const FiftyCharacterName kFiftyCharacterNames[] = {
    {"Greek", "Αικατερίνη-Παναγιώτα Παπαδοπούλου-Καραγιαννοπούλου"},         // 97 bytes
    {"Polish", "Żółć-Łucja Śniegowska-Brzęczyszczykiewicz Ćwiękała"},        // 60 bytes
    {"Windows-1252", "Šárka-Œdipe Ñúñez O’Brien–Ÿvonne Žofie Fœrstäßlerø"},  // 66 bytes
};
