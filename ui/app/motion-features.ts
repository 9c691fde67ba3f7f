// The animation library's DOM features (animate, exit, gestures), kept out of the first
// script: the root loads this module on its own and the `m` components pick the features
// up once it arrives. No screen uses layout animations or drag, so the smaller bundle does.
export { domAnimation as default } from "motion/react";
