# Tests of the custom-controller area "meters".
