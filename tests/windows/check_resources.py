#!/usr/bin/env python3
"""Reads TarnwickLauncher.exe back and checks its resources and its subsystem, field by field.

    check_resources.py <TarnwickLauncher.exe> <expected version, e.g. 0.1.0>

Every difference is printed; the exit status is 1 when there is any.
"""
import struct
import sys
import unittest
import xml.etree.ElementTree as ElementTree

import pefile

EXE = None
VERSION = None

RT_ICON = pefile.RESOURCE_TYPE["RT_ICON"]
RT_GROUP_ICON = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
RT_VERSION = pefile.RESOURCE_TYPE["RT_VERSION"]
RT_MANIFEST = pefile.RESOURCE_TYPE["RT_MANIFEST"]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
ASM = "{urn:schemas-microsoft-com:asm.v1}"

VS_FF_NONE = 0
VOS_NT_WINDOWS32 = 0x00040004
VFT_APP = 0x00000001
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2


def resources(pe, type_id):
    """{name or id: [(language, bytes), ...]} of one resource type."""
    found = {}
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id != type_id:
            continue
        for named in entry.directory.entries:
            key = str(named.name) if named.name is not None else named.id
            for language in named.directory.entries:
                data = language.data.struct
                found.setdefault(key, []).append(
                    (language.id, pe.get_data(data.OffsetToData, data.Size)))
    return found


def png_size(data):
    """(width, height, bit depth, colour type) from a PNG's IHDR chunk."""
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    return width, height, depth, colour


def version_numbers(text):
    parts = [int(part) for part in text.split(".")]
    parts += [0] * (4 - len(parts))
    return parts


class Resources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(EXE)

    def test_gui_subsystem(self):
        self.assertEqual(self.pe.OPTIONAL_HEADER.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI)

    def test_icon_group_holds_six_png_images_in_order(self):
        groups = resources(self.pe, RT_GROUP_ICON)
        self.assertEqual(list(groups), [32512], "one icon group, 32512")
        [(_, group)] = groups[32512]
        reserved, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual((reserved, kind), (0, 1), "an icon group (type 1)")
        icons = {key: data for key, [(_, data)] in resources(self.pe, RT_ICON).items()}
        found = []
        for index in range(count):
            width, height, colours, _, planes, bits, size, icon_id = struct.unpack_from(
                "<BBBBHHIH", group, 6 + 14 * index)
            image = icons[icon_id]
            self.assertEqual(len(image), size, f"entry {index}: the size the group states")
            self.assertTrue(image.startswith(PNG_SIGNATURE), f"entry {index}: PNG-compressed")
            png_width, png_height, depth, colour_type = png_size(image)
            # 0 in the group entry stands for 256.
            self.assertEqual((width or 256, height or 256), (png_width, png_height),
                             f"entry {index}: the group's size is the image's")
            self.assertEqual((planes, bits, colours), (1, 32, 0), f"entry {index}: 32-bit")
            self.assertEqual((depth, colour_type), (8, 6), f"entry {index}: 8-bit RGBA PNG")
            found.append(png_width)
            self.assertEqual(png_width, png_height, f"entry {index}: square")
        self.assertEqual(found, [32, 16, 24, 48, 64, 256])
        self.assertEqual(sorted(icons), sorted(struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)[7]
                                                for i in range(count)),
                         "no icon image outside the group")

    def test_version_information(self):
        self.assertEqual(len(resources(self.pe, RT_VERSION)), 1, "one version resource")
        [fixed] = self.pe.VS_FIXEDFILEINFO
        major, minor, patch, tweak = version_numbers(VERSION)
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS),
                         (major << 16 | minor, patch << 16 | tweak), "file version")
        self.assertEqual((fixed.ProductVersionMS, fixed.ProductVersionLS),
                         (major << 16 | minor, patch << 16 | tweak), "product version")
        self.assertEqual(fixed.FileFlags & fixed.FileFlagsMask, VS_FF_NONE, "no flags")
        self.assertEqual(fixed.FileOS, VOS_NT_WINDOWS32)
        self.assertEqual(fixed.FileType, VFT_APP)
        self.assertEqual(fixed.FileSubtype, 0)

        tables = {}
        translations = []
        for info in self.pe.FileInfo[0]:
            if info.Key == b"StringFileInfo":
                for table in info.StringTable:
                    tables[table.LangID.decode()] = {
                        key.decode(): value.decode() for key, value in table.entries.items()}
            elif info.Key == b"VarFileInfo":
                for var in info.Var:
                    translations.extend(var.entry.items())
        # Language neutral (0000), code page 1200 (04B0); Windows reads the key in any case.
        self.assertEqual([key.upper() for key in tables], ["000004B0"])
        [strings] = tables.values()
        self.assertEqual(strings, {
            "CompanyName": "tarnwick",
            "FileDescription": "TarnwickLauncher",
            "FileVersion": VERSION,
            "ProductName": "TarnwickLauncher",
            "ProductVersion": VERSION,
        })
        self.assertEqual(translations, [(b"Translation", "0x0000 0x04b0")])

    def test_manifest_asks_only_for_common_controls_6(self):
        manifests = resources(self.pe, RT_MANIFEST)
        self.assertEqual(list(manifests), [1], "the process manifest, resource 1")
        [(_, text)] = manifests[1]
        root = ElementTree.fromstring(text)
        self.assertEqual(root.tag, ASM + "assembly")
        self.assertEqual([child.tag for child in root], [ASM + "dependency"],
                         "nothing but the dependency: no execution level, no DPI setting")
        identities = root.findall(f"{ASM}dependency/{ASM}dependentAssembly/{ASM}assemblyIdentity")
        self.assertEqual([identity.attrib for identity in identities], [{
            "type": "win32",
            "name": "Microsoft.Windows.Common-Controls",
            "version": "6.0.0.0",
            "processorArchitecture": "*",
            "publicKeyToken": "6595b64144ccf1df",
            "language": "*",
        }])
        self.assertNotIn(b"requestedExecutionLevel", text)
        self.assertNotIn(b"dpiAware", text)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    EXE, VERSION = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
