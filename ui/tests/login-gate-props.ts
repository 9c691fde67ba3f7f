// The login gate's properties at rest for component tests: no methods, empty fields,
// nothing loading, no error, and a mock for every callback.
import { vi } from "vitest";

import type { LoginGateProps } from "../gate/LoginGate";

export function restingGateProps(): LoginGateProps {
  return {
    methods: [],
    methodName: "",
    login: "",
    password: "",
    remember: false,
    loading: false,
    error: "",
    onMethodChange: vi.fn(),
    onLoginChange: vi.fn(),
    onPasswordChange: vi.fn(),
    onRememberChange: vi.fn(),
    onSubmit: vi.fn((event) => event.preventDefault()),
  };
}
