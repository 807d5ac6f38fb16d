#pragma once
// Controls of the fake sign pad library, which the tests look up in the
// loaded library by name. Touches are delivered to the registered handler
// from the library's own thread, in the order they were queued.
extern "C" {

typedef void (*FakeSignPad_SetConnectedFn)(int connected);
// The rectangle and maximum pressure GetDeviceInfo reports.
typedef void (*FakeSignPad_SetInfoFn)(int left, int top, int right, int bottom, int maxPressure);
// What SetCmdToDevice answers from now on.
typedef void (*FakeSignPad_SetCommandResultFn)(int result);
typedef void (*FakeSignPad_TouchFn)(int x, int y, int pressure, int type);
// Waits until every queued touch was handed to the handler.
typedef void (*FakeSignPad_DrainFn)(void);
// One line per vendor call ("SetCmdToDevice 1", "Register", ...).
typedef const char* (*FakeSignPad_CallLogFn)(void);
// Whether a touch handler is registered.
typedef int (*FakeSignPad_HandlerCountFn)(void);
// Back to a connected 10000 x 6000 pad of pressure 1024 that takes every
// command, with an empty call log.
typedef void (*FakeSignPad_ResetFn)(void);

}  // extern "C"
