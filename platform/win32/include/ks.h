/* Kernel streaming: property requests. Written for this project. */
#ifndef _KS_H
#define _KS_H
#include "objbase.h"

#define KSPROPERTY_TYPE_GET 0x00000001
#define KSPROPERTY_TYPE_SET 0x00000002
#define KSPROPERTY_TYPE_BASICSUPPORT 0x00000200
#define KSPROPERTY_TYPE_TOPOLOGY 0x10000000

#define FILE_DEVICE_KS 0x0000002F
#define METHOD_NEITHER 3
#define FILE_ANY_ACCESS 0
/* For example, type 0x2F << 16 is 0x2F0000; with function 0, access 0 and method 3, the code is
   0x2F0003, which the assertion below checks. */
#define CTL_CODE(type, function, method, access) (((type) << 16) | ((access) << 14) | ((function) << 2) | (method))
#define IOCTL_KS_PROPERTY CTL_CODE(FILE_DEVICE_KS, 0x000, METHOD_NEITHER, FILE_ANY_ACCESS)

typedef struct {
  /* The LONGLONG member in the union forces 8-byte alignment. The GUID's 16 bytes plus two ULONGs
     make 24 bytes. */
  union {
    struct {
      GUID Set;
      ULONG Id;
      ULONG Flags;
    };
    LONGLONG Alignment;
  };
} KSIDENTIFIER, *PKSIDENTIFIER;
typedef KSIDENTIFIER KSPROPERTY, *PKSPROPERTY, KSMETHOD, *PKSMETHOD, KSEVENT, *PKSEVENT;

/* The 24-byte property plus NodeId and Reserved make 32 bytes, and the alignment comes from
   KSIDENTIFIER. */
typedef struct {
  KSPROPERTY Property;
  ULONG NodeId;
  ULONG Reserved;
} KSP_NODE, *PKSP_NODE;

/* Each connection joins a pin of one node to a pin of another node. */
typedef struct {
  ULONG FromNode;
  ULONG FromNodePin;
  ULONG ToNode;
  ULONG ToNodePin;
} KSTOPOLOGY_CONNECTION, *PKSTOPOLOGY_CONNECTION;

static_assert(sizeof(KSPROPERTY) == 24, "KSPROPERTY is 24 bytes");
static_assert(sizeof(KSP_NODE) == 32 && alignof(KSP_NODE) == 8, "KSP_NODE is 32 bytes, aligned to 8");
static_assert(IOCTL_KS_PROPERTY == 0x002F0003, "IOCTL_KS_PROPERTY");

#endif
