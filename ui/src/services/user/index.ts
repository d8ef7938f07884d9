export { UserCommands, type CreateUserRequest } from './userCommands';
export { EDITABLE_PROFILE_KEYS, buildUpdateRequest, type UpdateUserRequest, type UserProfile } from './userProfile';
export {
  NO_PROFILE_ERROR,
  PROFILE_MISMATCH_ERROR,
  StaticUserProvider,
  UserProvider,
  useUser,
  type CreateUserInput,
  type UserContextValue,
} from './UserProvider';
