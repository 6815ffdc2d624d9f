#pragma once
// Input the user made while a window waited may reach the application only
// after the wait: the window system can deliver it late (an X server's events
// wait in the connection until they are read). Whoever keeps its controls
// disabled, or drops input, during a wait calls this before letting go, so
// that such input meets the disabled controls and not the ready window.

// How long the window system is given to hand over what it holds; it answers
// at once unless it is gone or the machine is starved.
inline constexpr int Pending_Input_Limit_Ms = 5000;

// Reads everything the window system has delivered up to this call and lets
// the application handle it now. Bounded by Pending_Input_Limit_Ms.
void Read_Pending_Input();
