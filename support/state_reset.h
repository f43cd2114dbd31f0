// Putting chosen fields of a state struct back to the values its member
// initialisers give, so each initial value is written once, in the struct.
#pragma once

template <typename State, typename... Fields>
void ResetToInitial(State& state, Fields State::*... fields) {
  const State initial{};
  ((state.*fields = initial.*fields), ...);
}
