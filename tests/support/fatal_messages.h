// The texts of the library's three fatal start-up boxes, as the tests expect to read them.
#pragma once

namespace TestSupport {

inline constexpr char REGISTRATION_FAILED[] = "Errore di registro per la rispettiva applicazione!";
inline constexpr char CREATION_FAILED[] =
    "Impossibile creare la finestra per la rispettiva applicazione!";
inline constexpr char CONTEXT_FAILED[] = "la rispettiva applicazione non \xE8 stata inizilizata!";

} // namespace TestSupport
