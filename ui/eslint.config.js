// The page's linter: ESLint's and typescript-eslint's recommended rules and the two React
// hooks rules, over the page, its tests and its scripts. Undefined names are left to tsc,
// which checks the scripts too (tsconfig.harness.json).
import js from "@eslint/js";
import { defineConfig } from "eslint/config";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

export default defineConfig(
  { ignores: ["dist/", "node_modules/"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
    },
  },
  {
    rules: {
      "no-undef": "off",
      // `const { dropped: _dropped, ...kept } = record` keeps the rest without a member.
      "@typescript-eslint/no-unused-vars": ["error", { ignoreRestSiblings: true }],
    },
  },
);
