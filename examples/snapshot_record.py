#!/usr/bin/env python3
"""An integrator's first vzSDK program in Python, through ctypes: connect to
one device, save a snapshot of its live picture and record ten seconds of it.

    python3 snapshot_record.py HOST PORT FOLDER [SECONDS]

The library is loaded by its soname (libvzSDK.so.1, from the system or
LD_LIBRARY_PATH); VZSDK_LIBRARY names another file. The SDK keeps its log in
$VZ_HOME when set, else beside the program when that folder is writable, else
in $XDG_DATA_HOME/vzSDK. The snapshot goes to
FOLDER/snapshot.jpg, the recording into FOLDER. Exit code 0 when both were
written."""
import ctypes
import os
import sys
import time

lib = ctypes.CDLL(os.environ.get("VZSDK_LIBRARY", "libvzSDK.so.1"))

vzBool = ctypes.c_ubyte
vzNetHandle = ctypes.c_void_p
DECODE_ALL = 2

# Record events (sdk/api/vzSDK.h): called on the thread that starts or stops
# the recording, with strings valid only during the call.
RecStartCallback = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32,
                                    ctypes.c_double, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int32))
RecStopCallback = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32,
                                   ctypes.c_int64, ctypes.c_double, ctypes.c_double, ctypes.c_char_p,
                                   ctypes.c_int32)
RecPathCallback = ctypes.CFUNCTYPE(None, ctypes.c_char_p)


def declare(name, restype, *argtypes):
    fn = getattr(lib, name)
    fn.restype = restype
    fn.argtypes = list(argtypes)
    return fn


vzNet_Init = declare("vzNet_Init", vzBool, ctypes.POINTER(vzNetHandle), ctypes.c_int32, ctypes.c_int32, vzBool,
                     vzBool, ctypes.c_int32)
vzNet_SetRecordEvent = declare("vzNet_SetRecordEvent", vzBool, vzNetHandle, RecStartCallback, RecStopCallback,
                               RecPathCallback)
vzNet_SetRecPath = declare("vzNet_SetRecPath", vzBool, vzNetHandle, ctypes.c_char_p, ctypes.c_char_p,
                           ctypes.c_char_p)
vzNet_SetDecodeStyle = declare("vzNet_SetDecodeStyle", vzBool, vzNetHandle, ctypes.c_uint8)
vzNet_Connect = declare("vzNet_Connect", vzBool, vzNetHandle, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p,
                        ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32)
vzNet_Play = declare("vzNet_Play", vzBool, vzNetHandle, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_uint32)
vzNet_SaveToJpg = declare("vzNet_SaveToJpg", vzBool, vzNetHandle, ctypes.c_int32, ctypes.c_char_p)
vzNet_StartNmlRec = declare("vzNet_StartNmlRec", vzBool, vzNetHandle, ctypes.c_int32)
vzNet_StopNmlRec = declare("vzNet_StopNmlRec", vzBool, vzNetHandle, ctypes.c_int32)
vzNet_Stop = declare("vzNet_Stop", vzBool, vzNetHandle)
vzNet_DisConn = declare("vzNet_DisConn", vzBool, vzNetHandle)
vzNet_Free = declare("vzNet_Free", vzBool, vzNetHandle)


def main(argv):
    if len(argv) < 4:
        print("usage: snapshot_record.py HOST PORT FOLDER [SECONDS]", file=sys.stderr)
        return 2
    host, port, folder = argv[1].encode(), int(argv[2]), argv[3]
    seconds = float(argv[4]) if len(argv) > 4 else 10.0
    os.makedirs(folder, exist_ok=True)
    stopped = {}

    def on_start(addr, port_, chl, rec_type, start_time, file_name, extra):
        print(f"recording {addr.decode()}:{port_} channel {chl} (type {rec_type}) into {file_name.decode()}")

    def on_stop(addr, port_, chl, rec_type, file_size, start_time, stop_time, file_name, extra):
        stopped["name"] = file_name.decode()
        stopped["bytes"] = file_size
        print(f"recorded {(stop_time - start_time) * 86400.0:.1f} s, {file_size} bytes")

    # The callback objects must outlive the player: keep them referenced.
    callbacks = (RecStartCallback(on_start), RecStopCallback(on_stop), RecPathCallback())

    handle = vzNetHandle()
    if not vzNet_Init(ctypes.byref(handle), 0, 0, 0, 0, 0):
        print("vzNet_Init failed", file=sys.stderr)
        return 1
    ok = False
    try:
        vzNet_SetRecordEvent(handle, *callbacks)
        path = folder.encode()
        vzNet_SetRecPath(handle, path, path, path)
        # No window shows the picture: decode every frame for the snapshot.
        vzNet_SetDecodeStyle(handle, DECODE_ALL)
        if not vzNet_Connect(handle, b"admin", b"admin", host, host, port, 3000):
            print(f"cannot connect to {argv[1]}:{port}", file=sys.stderr)
            return 1
        if not vzNet_Play(handle, 1, 1, 0):
            print("the device refused the stream", file=sys.stderr)
            return 1
        jpg = os.path.join(folder, "snapshot.jpg")
        if os.path.exists(jpg):
            os.remove(jpg)  # the SDK never overwrites a file
        # The first picture follows the first key frame: try for ten seconds.
        deadline = time.monotonic() + 10
        while not vzNet_SaveToJpg(handle, 0, jpg.encode()):
            if time.monotonic() > deadline:
                print("no picture to save", file=sys.stderr)
                return 1
            time.sleep(0.1)
        print(f"snapshot {jpg}")
        if not vzNet_StartNmlRec(handle, 0):
            print("cannot start recording (record file names must fit 63 characters)", file=sys.stderr)
            return 1
        time.sleep(seconds)
        vzNet_StopNmlRec(handle, 0)
        name = stopped.get("name")
        ok = name is not None and stopped["bytes"] > 256 and os.path.getsize(name) == stopped["bytes"]
        if not ok:
            print("the recording is missing or empty", file=sys.stderr)
        return 0 if ok else 1
    finally:
        vzNet_Stop(handle)
        vzNet_DisConn(handle)
        vzNet_Free(handle)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
