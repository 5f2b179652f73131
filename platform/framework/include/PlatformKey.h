#pragma once
// A member that takes a CPlatformKey serves the platform's own classes (the Qt widgets under our
// windows); only the platform, and the tests that look beneath it, can make a key.

class CPlatformKey {
    CPlatformKey() = default;
    friend CPlatformKey AfxPlatformKey();
};
