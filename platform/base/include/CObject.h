#pragma once
// Root of the framework's classes, and the run-time class record used to create objects by class.

class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    CObject* (*m_pfnCreateObject)();
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};

class CObject {
public:
    CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
    virtual ~CObject() = default;
};

// Declares and defines a class that the framework can create from its run-time class.
#define DECLARE_DYNCREATE(class_name)                                                                                \
public:                                                                                                              \
    static const CRuntimeClass class##class_name;                                                                    \
    static CObject* CreateObject();

#define IMPLEMENT_DYNCREATE(class_name)                                                                              \
    CObject* class_name::CreateObject() { return new class_name; }                                                   \
    const CRuntimeClass class_name::class##class_name = {#class_name, &class_name::CreateObject};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)
