// The fixed table of the ways a run fails: the report's error code and its
// message. A failure alert of Premiere's is the one that carries a text of
// its own (alertFailed).
#pragma once

namespace clapper {

struct Failure {
  const char* error;
  const char* message;
};

inline constexpr Failure notTrusted{"permission", "Premiere няма разрешение за Достъпност."};
inline constexpr Failure noPremiere{"premiere", "Premiere не е отворен."};
inline constexpr Failure noSynchronize{"menu", "В менюто на Premiere няма Synchronize."};
inline constexpr Failure noDeselectAll{"select", "В менюто на Premiere няма Deselect All."};
inline constexpr Failure noSelectAll{"select", "В менюто на Premiere няма Select All."};
inline constexpr Failure noDialog{"dialog", "Premiere не отвори прозореца на Synchronize."};
inline constexpr Failure syncDisabled{"disabled", "Premiere не отвори прозореца на Synchronize."};
inline constexpr Failure noAudio{"audio", "В прозореца не се намери Audio."};
inline constexpr Failure audioNotChosen{"audio", "В прозореца не се избра Audio."};
inline constexpr Failure dialogStays{"timeout", "Прозорецът на Synchronize не се затвори."};
inline constexpr Failure stillSyncing{"timeout", "Premiere още синхронизира."};
inline constexpr const char* alertFailed = "failed";

}  // namespace clapper
